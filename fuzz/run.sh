#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds each (default 60).
# Usage: fuzz/run.sh [SECONDS] [TARGET...]
# Builds the targets with clang, libFuzzer, ASan and UBSan in build-fuzz/, seeds
# corpora from the conformance examples, and stops with an error on a finding;
# the crashing input is left in fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(render feed tree roundtrip)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELLIX_BUILD_FUZZ=ON -DVELLIX_SANITIZE=address,undefined -DVELLIX_BUILD_TESTS=OFF \
  -DVELLIX_BUILD_TOOLS=OFF >/dev/null
cmake --build build-fuzz >/dev/null

corpus=fuzz/corpus
[ -d "$corpus/render" ] || python3 fuzz/make_corpus.py tests/data/commonmark-0.30-examples.json "$corpus"
mkdir -p fuzz/artifacts

for t in "${targets[@]}"; do
  echo "== fuzz_$t for ${seconds}s"
  mkdir -p "$corpus/$t"
  build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -dict=fuzz/markdown.dict -artifact_prefix=fuzz/artifacts/"$t"- -print_final_stats=1 \
    "$corpus/$t" tests/regressions/"$t" 2>&1 | grep -E '^(#[0-9]+ *DONE|==|SUMMARY|stat::number_of_executed_units|ERROR)' || true
  if compgen -G "fuzz/artifacts/$t-*" >/dev/null; then
    echo "fuzz_$t found a failing input: $(ls fuzz/artifacts/$t-*)"
    exit 1
  fi
done
