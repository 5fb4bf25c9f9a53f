#!/usr/bin/env bash
# The peer figure for BM_SseParser: npm's eventsource-parser 4.1.3 on the same 64 MiB of
# 1 KiB events in the same pieces (the same 31-bit LCG), best of five, on Node. Installs
# the package into a temporary folder. Run by hand:
#   bash bench/ai_stream_peer/run.sh
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
npm init -y >/dev/null
npm install --silent eventsource-parser@4.1.3 >/dev/null
cat > peer.mjs <<'JS'
import { createParser } from 'eventsource-parser';
const total = 64 * 1024 * 1024;
const parts = [];
let size = 0;
for (let i = 0; size < total; ++i) {
  let json = `{"seq":${i},"type":"delta","text":"`;
  json += 'a'.repeat(1024 - 8 - json.length - 2) + '"}';
  const ev = `data: ${json}\n\n`;
  parts.push(ev);
  size += ev.length;
}
const body = parts.join('');
const pieces = [];
let x = 12345;
for (let at = 0; at < body.length;) {
  x = (Math.imul(x, 1103515245) + 12345) & 0x7fffffff;
  const n = Math.min(body.length - at, 1 + (x % 65536));
  pieces.push(body.slice(at, at + n));
  at += n;
}
let best = Infinity, events = 0;
for (let round = 0; round < 5; ++round) {
  events = 0;
  const parser = createParser({ onEvent: (e) => { JSON.parse(e.data); ++events; } });
  const t0 = process.hrtime.bigint();
  for (const p of pieces) parser.feed(p);
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  best = Math.min(best, ms);
}
console.log(`eventsource-parser 4.1.3 (JSON.parse per event): ${events} events, best ${best.toFixed(1)} ms, ${(body.length / 1048576 / (best / 1000)).toFixed(0)} MiB/s`);
JS
node peer.mjs
