#!/usr/bin/env bash
# The module exports its three registration functions and nothing else.
set -euo pipefail
exports=$(nm -D --defined-only "$1" | awk '$2 ~ /^[TtDdBbRrVvWwiu]$/ {print $3}' | sort | tr '\n' ' ')
expected="FilterModModuleInit VirtualdubFilterModuleDeinit VirtualdubFilterModuleInit2 "
if [ "$exports" != "$expected" ]; then
  echo "exports: $exports"
  echo "expected: $expected"
  exit 1
fi
echo "exports: $exports"
