#!/usr/bin/env bash
# What a plain shell does for the same job: sort the files lying directly in
# DIR into the same category folders by extension, or move them back out.
# Moves go in batches through mv, never over an existing file.
#   organizer-baseline.sh sort DIR | organizer-baseline.sh undo DIR
set -euo pipefail
phase=$1
dir=$2
categories=(Images Vidéos Musique Documents Archives Programmes Autres)

# Sets cat to the category of a file name (no subshell: one per file would
# cost more than the moves).
category() {
  local name=$1 ext=""
  [[ $name == *.* ]] && ext=".${name##*.}"
  case ${ext,,} in
    .jpg | .jpeg | .png | .gif | .webp | .bmp | .svg | .ico) cat=Images ;;
    .mp4 | .mkv | .avi | .mov | .webm | .wmv) cat=Vidéos ;;
    .mp3 | .wav | .flac | .ogg | .m4a) cat=Musique ;;
    .pdf | .doc | .docx | .txt | .odt | .xls | .xlsx | .ppt | .pptx | .csv | .md) cat=Documents ;;
    .zip | .rar | .7z | .tar | .gz) cat=Archives ;;
    .exe | .msi | .bat | .ps1 | .apk) cat=Programmes ;;
    *) cat=Autres ;;
  esac
}

case $phase in
  sort)
    declare -A lists=()
    for path in "$dir"/*; do
      [[ -f $path && ! -L $path ]] || continue
      name=${path##*/}
      category "$name"
      lists[$cat]+="$path"$'\n'
    done
    for cat in "${categories[@]}"; do
      [[ -n ${lists[$cat]:-} ]] || continue
      mkdir -p "$dir/$cat"
      printf '%s' "${lists[$cat]}" | tr '\n' '\0' | xargs -0 mv -n -t "$dir/$cat" --
    done
    ;;
  undo)
    for cat in "${categories[@]}"; do
      [[ -d $dir/$cat ]] || continue
      find "$dir/$cat" -mindepth 1 -maxdepth 1 -type f -print0 | xargs -0 -r mv -n -t "$dir" --
    done
    ;;
  *)
    echo "usage: $0 sort|undo DIR" >&2
    exit 2
    ;;
esac
