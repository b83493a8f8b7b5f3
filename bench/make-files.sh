#!/usr/bin/env bash
# Fills a folder with COUNT small files of mixed types: every category, upper
# case, double and unknown extensions, no extension, spaces and accents.
# The same arguments always give the same names and contents.
set -euo pipefail
dir=$1
count=$2
exts=(.jpg .JPEG .png .gif .webp .svg .mp4 .MKV .mov .mp3 .flac .m4a .pdf .docx .txt .xlsx .csv .md
      .zip .7z .tar.gz .exe .msi .ps1 .apk .log .xyz .json "")
mkdir -p "$dir"
for ((i = 0; i < count; i++)); do
  ext=${exts[i % ${#exts[@]}]}
  if ((i % 7 == 0)); then printf -v name 'photo été %05d%s' "$i" "$ext"; else printf -v name 'fichier-%05d%s' "$i" "$ext"; fi
  printf 'contenu %d %s\n' "$i" "$name" > "$dir/$name"
done
