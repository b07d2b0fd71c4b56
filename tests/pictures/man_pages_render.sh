#!/bin/sh
# Every page of DIR renders with groff, every warning on, without a word on standard error.
command -v groff >/dev/null 2>&1 || { echo "groff not installed: skipped"; exit 77; }
status=0
for page in "$1"/*.1; do
  said=$(groff -ww -z -man "$page" 2>&1)
  if [ -n "$said" ]; then
    echo "$page: $said"
    status=1
  fi
done
exit $status
