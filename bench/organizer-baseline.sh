#!/usr/bin/env bash
# What a plain shell does for the same job: sort the files lying directly in
# DIR into the same category folders by extension, or move them back out.
# Linear in the file count: each name is written once to its category's list
# (a file per category, open for the whole loop), then each list goes in
# batches through mv, never over an existing file.
#   organizer-baseline.sh sort DIR | organizer-baseline.sh undo DIR
set -euo pipefail
phase=$1
dir=$2
categories=(Images Vidéos Musique Documents Archives Programmes Autres)

# Sets cat to the index of a file name's category (no subshell: one per file
# would cost more than the moves).
category() {
  local name=$1 ext=""
  [[ $name == *.* ]] && ext=".${name##*.}"
  case ${ext,,} in
    .jpg | .jpeg | .png | .gif | .webp | .bmp | .svg | .ico) cat=0 ;;
    .mp4 | .mkv | .avi | .mov | .webm | .wmv) cat=1 ;;
    .mp3 | .wav | .flac | .ogg | .m4a) cat=2 ;;
    .pdf | .doc | .docx | .txt | .odt | .xls | .xlsx | .ppt | .pptx | .csv | .md) cat=3 ;;
    .zip | .rar | .7z | .tar | .gz) cat=4 ;;
    .exe | .msi | .bat | .ps1 | .apk) cat=5 ;;
    *) cat=6 ;;
  esac
}

case $phase in
  sort)
    lists=$(mktemp -d)
    trap 'rm -rf "$lists"' EXIT
    fds=()
    for i in "${!categories[@]}"; do
      exec {fd}>"$lists/$i"
      fds[i]=$fd
    done
    for path in "$dir"/*; do
      [[ -f $path && ! -L $path ]] || continue
      category "${path##*/}"
      printf '%s\0' "$path" >&"${fds[cat]}"
    done
    for i in "${!categories[@]}"; do
      exec {fds[i]}>&-
      [[ -s $lists/$i ]] || continue
      mkdir -p "$dir/${categories[i]}"
      xargs -0 mv -n -t "$dir/${categories[i]}" -- <"$lists/$i"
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
