// Render benchmark of the board page: the built page in Chromium with the
// bridge double, 60 tables each receiving a shoe or timer frame 5 times a
// second, every section on, patterns loaded and engine replies answered at
// once. After a warm-up, a Chromium trace of the run gives the renderer main
// thread's busy time (wall and CPU); each frame sent is charged with the busy
// time from its sending until the next frame's.
//
//   npm run bench [-- <seconds> [<warm-up seconds>]]
//   BENCH_SECONDS=30 BENCH_WARMUP_SECONDS=5 npm run bench
//   BENCH_PROFILE=render.cpuprofile npm run bench
// BENCH_PROFILE also records a CPU profile of the page over the run (for
// Chromium's performance panel) and prints the functions with the most self
// time; the profiler's own cost then inflates the figures.
// BENCH_TIMELINE=1 also traces the renderer's own steps (style, layout,
// paint ...) and prints the main thread's time in each.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { transformWithEsbuild } from 'vite';
import { installBridge, launchChromium, openSession, pageTestGlobalSetup } from '@sorn/page-tests';

const TABLES = 60;
const FRAMES_PER_TABLE_PER_SECOND = 5;
const SHOE_HANDS = 72;
const GOAL_MS = 8;

const seconds = Number(process.argv[2] ?? process.env.BENCH_SECONDS ?? 30);
const warmupSeconds = Number(process.argv[3] ?? process.env.BENCH_WARMUP_SECONDS ?? 5);
if (!(seconds > 0) || !(warmupSeconds >= 0)) throw new Error('usage: render.bench.mjs [seconds > 0] [warm-up seconds >= 0]');

const profileFile = process.env.BENCH_PROFILE;
const timeline = process.env.BENCH_TIMELINE === '1';
const frontendDir = fileURLToPath(new URL('..', import.meta.url));

// A TypeScript module of the front end with only type imports: the page's
// road generators (so the roads match what the board draws) and the page
// tests' answers for a clean start.
async function importTs(relative) {
  const file = fileURLToPath(new URL(relative, import.meta.url));
  const { code } = await transformWithEsbuild(readFileSync(file, 'utf8'), file, { format: 'esm' });
  const dir = mkdtempSync(path.join(tmpdir(), 'render-bench-'));
  try {
    const out = path.join(dir, `${path.basename(file, '.ts')}.mjs`);
    writeFileSync(out, code);
    return await import(pathToFileURL(out).href);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Shoes start from the recorded ones and grow one hand per shoe frame, with
// a fixed pseudo-random sequence, until full; then they start over.
function recordedShoes() {
  const lines = readFileSync(new URL('../tests/pages/recordings/evo-fake-site.jsonl', import.meta.url), 'utf8')
    .split('\n')
    .filter((line) => line.trim() !== '')
    .map((line) => JSON.parse(line));
  const shoes = lines
    .filter((line) => line.event === 'tauri-on-message')
    .map((line) => JSON.parse(line.payload))
    .filter((frame) => frame.stype === 'shoe' && typeof frame.shoe === 'string')
    .map((frame) => frame.shoe);
  if (shoes.length === 0) throw new Error('the recording holds no shoe frame');
  return shoes;
}

function shoeCycles(roads) {
  const seeds = recordedShoes();
  let state = 12345;
  const next = () => {
    state = (state * 1103515245 + 12345) >>> 0;
    const r = state / 2 ** 32;
    return r < 0.45 ? 'P' : r < 0.9 ? 'B' : 'T';
  };
  const cycles = [];
  for (let t = 0; t < TABLES; t++) {
    let shoe = seeds[t % seeds.length];
    const frames = [];
    while (shoe.length <= SHOE_HANDS) {
      frames.push(
        JSON.stringify({
          bead_plate: roads.GenerateBeadPlate(shoe),
          big_road: roads.GenerateBigRoad(shoe),
          shoe,
          stype: 'shoe',
          table_id: tableId(t),
        }),
      );
      shoe += next();
    }
    cycles.push(frames);
  }
  return cycles;
}

const tableId = (t) => `tbl${t + 1}`;

// Runs in the page: one interval per table, spread evenly over the period,
// alternating a shoe frame and a timer frame; each send leaves a mark in the
// trace.
function startSending({ cycles, period }) {
  const emit = (frame) => {
    performance.mark('bench-frame');
    window.__SORN_TEST__.emit('tauri-on-message', frame);
  };
  window.__benchTimers = [];
  cycles.forEach((frames, t) => {
    let tick = 0;
    const id = `tbl${t + 1}`;
    const start = () => {
      window.__benchTimers.push(
        setInterval(() => {
          if (tick % 2 === 0) emit(frames[(tick / 2) % frames.length]);
          else emit(JSON.stringify({ game_id: `g${t}`, stype: 'timer', table_id: id, value: String(15 - ((tick >> 1) % 15)) }));
          tick++;
        }, period),
      );
    };
    setTimeout(start, (period * t) / cycles.length);
  });
}

// Self time per function (name, file, line) of a CPU profile, largest first.
function topSelfTimes(profile, count) {
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const self = new Map();
  for (let i = 0; i < profile.samples.length; i++) {
    const node = byId.get(profile.samples[i]);
    if (!node) continue;
    const { functionName, url, lineNumber } = node.callFrame;
    const key = `${functionName || '(anonymous)'} ${url.split('/').pop()}:${lineNumber + 1}`;
    self.set(key, (self.get(key) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000);
  }
  return [...self].sort((a, b) => b[1] - a[1]).slice(0, count);
}

// Main thread time per trace event name, nested events counted in their own
// name as well as their parents'.
function topTimelineSteps(trace, count) {
  const events = trace.traceEvents ?? trace;
  const mainThreads = new Set(
    events
      .filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
      .map((e) => `${e.pid}:${e.tid}`),
  );
  const total = new Map();
  for (const e of events) {
    if (e.ph !== 'X' || !mainThreads.has(`${e.pid}:${e.tid}`)) continue;
    const step = total.get(e.name) ?? { ms: 0, times: 0 };
    step.ms += (e.dur ?? 0) / 1000;
    step.times++;
    total.set(e.name, step);
  }
  return [...total].sort((a, b) => b[1].ms - a[1].ms).slice(0, count);
}

function quantile(sorted, q) {
  if (sorted.length === 0) return NaN;
  const index = Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1);
  return sorted[Math.max(0, index)];
}

// Busy time per frame from the trace: top-level tasks of the renderer's main
// thread, clipped to the slot between one frame mark and the next. Each is
// read twice: wall time (what the page's timers feel) and the thread's CPU
// time. On a loaded machine the thread waits for a core inside its tasks, so
// wall time grows with the load while CPU time measures the page's own work.
function busyPerFrame(trace) {
  const events = trace.traceEvents ?? trace;
  const mainThreads = new Set(
    events
      .filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
      .map((e) => `${e.pid}:${e.tid}`),
  );
  const onMain = (e) => mainThreads.has(`${e.pid}:${e.tid}`);
  const marks = events
    .filter((e) => e.name === 'bench-frame' && onMain(e))
    .map((e) => e.ts)
    .sort((a, b) => a - b);
  const tasks = events
    .filter((e) => e.ph === 'X' && onMain(e) && (e.name === 'ThreadControllerImpl::RunTask' || e.name === 'RunTask'))
    .map((e) => ({ start: e.ts, end: e.ts + (e.dur ?? 0), cpu: e.tdur ?? e.dur ?? 0 }))
    .sort((a, b) => a.start - b.start);
  // Nested RunTask events lie inside top-level ones: merge into busy spans,
  // counting the CPU time of the outermost tasks only.
  const spans = [];
  for (const task of tasks) {
    const last = spans[spans.length - 1];
    if (last && task.start < last.end) {
      if (task.end > last.end) {
        last.end = task.end;
        last.cpu += task.cpu;
      }
    } else spans.push({ ...task });
  }
  const busy = [];
  const cpu = [];
  let j = 0;
  for (let i = 0; i + 1 < marks.length; i++) {
    const from = marks[i];
    const to = marks[i + 1];
    while (j < spans.length && spans[j].end <= from) j++;
    let wall = 0;
    let thread = 0;
    for (let k = j; k < spans.length && spans[k].start < to; k++) {
      const span = spans[k];
      const part = Math.min(to, span.end) - Math.max(from, span.start);
      wall += part;
      if (span.end > span.start) thread += (span.cpu * part) / (span.end - span.start);
    }
    busy.push(wall / 1000);
    cpu.push(thread / 1000);
  }
  return { busy, cpu, frames: marks.length, threads: mainThreads.size };
}

function figures(perFrame, seconds) {
  const sorted = [...perFrame].sort((a, b) => a - b);
  const total = perFrame.reduce((a, b) => a + b, 0);
  return {
    share: `${((total / (seconds * 1000)) * 100).toFixed(1)} % of the run`,
    perFrame: `median ${quantile(sorted, 0.5).toFixed(3)} ms, p95 ${quantile(sorted, 0.95).toFixed(3)} ms, max ${sorted[sorted.length - 1].toFixed(3)} ms`,
    p95: quantile(sorted, 0.95),
  };
}

async function main() {
  const roads = await importTs('../src/board/roads.ts');
  const { startAnswers } = await importTs('../tests/pages/board.ts');
  const cycles = shoeCycles(roads);

  let dist;
  const cleanup = pageTestGlobalSetup(frontendDir)({ provide: (_key, value) => (dist = value) });
  const browser = await launchChromium();
  let session;
  try {
    session = await openSession({ dist, browser, contextOptions: { viewport: { width: 1920, height: 1080 } } });
    const { page } = session;
    const bridge = await installBridge(page, { answers: startAnswers() });
    const ready = new Promise((resolve) => page.on('console', (m) => m.text().startsWith('page ready:') && resolve()));
    await page.goto(session.url('/index.html'));
    await ready;
    await page.getByRole('button', { name: '접속' }).click();
    await bridge.waitForCall('ws_connect');
    const list = { stype: 'table_list', tables: cycles.map((_, t) => ({ tid: tableId(t), title: `Speed Baccarat ${t + 1}`, tvid: `vt${t + 1}` })) };
    await bridge.emit('tauri-on-message', JSON.stringify(list));
    await bridge.emit('tauri-on-message', JSON.stringify({ stype: 'balance', balance: 1000000 }));

    await page.evaluate(startSending, { cycles, period: 1000 / FRAMES_PER_TABLE_PER_SECOND });
    console.log(`warm-up ${warmupSeconds} s, then ${seconds} s of ${TABLES * FRAMES_PER_TABLE_PER_SECOND} frames a second`);
    await new Promise((resolve) => setTimeout(resolve, warmupSeconds * 1000));
    const profiler = profileFile ? await page.context().newCDPSession(page) : undefined;
    if (profiler) {
      await profiler.send('Profiler.enable');
      await profiler.send('Profiler.start');
    }
    const categories = ['toplevel', 'blink.user_timing', '__metadata', ...(timeline ? ['devtools.timeline'] : [])];
    await browser.startTracing(page, { categories });
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const buffer = await browser.stopTracing();
    if (profiler) {
      const { profile } = await profiler.send('Profiler.stop');
      writeFileSync(profileFile, JSON.stringify(profile));
      console.log(`CPU profile written to ${profileFile}; most self time (ms):`);
      for (const [where, ms] of topSelfTimes(profile, 25)) console.log(`  ${ms.toFixed(0).padStart(7)}  ${where}`);
    }
    await page.evaluate(() => window.__benchTimers.forEach(clearInterval));
    const cards = await page.locator('.table-card').count();

    const trace = JSON.parse(buffer.toString('utf8'));
    if (timeline) {
      console.log('main thread time per step (ms, times; nested steps also in their parents):');
      for (const [name, { ms, times }] of topTimelineSteps(trace, 20)) console.log(`  ${ms.toFixed(0).padStart(7)} ${String(times).padStart(7)}  ${name}`);
    }
    const { busy, cpu, frames, threads } = busyPerFrame(trace);
    if (threads === 0 || busy.length === 0) throw new Error('the trace holds no frame on the renderer main thread');
    const wall = figures(busy, seconds);
    const thread = figures(cpu, seconds);
    console.log(`frames sent: ${frames} of the ${seconds * TABLES * FRAMES_PER_TABLE_PER_SECOND} due (late timers drop ticks), cards shown: ${cards}`);
    console.log(`main thread busy: ${wall.share}; its CPU time: ${thread.share}`);
    console.log(`busy time per frame: ${wall.perFrame}`);
    console.log(`CPU time per frame: ${thread.perFrame}`);
    console.log(`goal p95 <= ${GOAL_MS} ms: ${wall.p95 <= GOAL_MS ? 'met' : 'not met'} (CPU time: ${thread.p95 <= GOAL_MS ? 'met' : 'not met'})`);
    bridge.dispose();
  } finally {
    await session?.close().catch((error) => console.error(String(error)));
    await browser.close();
    cleanup?.();
  }
}

await main();
