// eventsource-parser on the bytes and pieces of ai_stream_bench's BM_SseParser: 64 MiB of
// 1 KiB events cut by the same 31-bit LCG into pieces of 1 B to 64 KiB, each event's data
// read with JSON.parse. One untimed pass first (Node compiles the hot code in it), then
// the timed passes; prints one JSON line: each pass's milliseconds, the events and the sum
// of their "seq" numbers.
//   node peer.mjs <passes>
import { createParser } from 'eventsource-parser';
const passes = Number(process.argv[2] ?? 5);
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
let events = 0, seqSum = 0;
const pass = () => {
  events = 0;
  seqSum = 0;
  const parser = createParser({ onEvent: (e) => { seqSum += JSON.parse(e.data).seq; ++events; } });
  const t0 = process.hrtime.bigint();
  for (const p of pieces) parser.feed(p);
  return Number(process.hrtime.bigint() - t0) / 1e6;
};
pass();
const ms = [];
for (let i = 0; i < passes; ++i) ms.push(pass());
console.log(JSON.stringify({ ms, events, seq_sum: seqSum, bytes: body.length }));
