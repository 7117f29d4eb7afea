// What the browser edition costs a visitor, measured in headless Chromium on loopback:
//   - the wasm file, raw and gzipped, and every file the page fetches on a first visit up to
//     the main screen, gzipped (the disk included);
//   - the time from navigation to the first picture on the canvas, the gesture given as soon
//     as the page has loaded;
//   - Chromium's CPU over all its processes on the main screen, in rounds, beside the same
//     Chromium playing the same tune's WAV (native vortelix-sim --wav) in an <audio> element on
//     a blank page: the floor any page that plays sound pays.
// Usage: node bench/web/browser_cost.mjs [--rounds N] [--seconds S]   (after scripts/web)

import {execFileSync} from "node:child_process";
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {gzipSync} from "node:zlib";

import {launch, processCpuTicks, requireSite, serveFolder} from "../../tests/web/browser/cdp.mjs";
import {
    answerSetup,
    kFrameHz,
    kIntroFrames,
    nativeConfig,
    removeFolder,
    runNativeSim,
    sleep,
} from "../../tests/web/browser/disk_page.mjs";
import {startPrivateSoundServer} from "../../tests/web/browser/sound_server.mjs";

function option(name, fallback) {
    const at = process.argv.indexOf(name);
    return at > 0 ? Number(process.argv[at + 1]) : fallback;
}
const rounds = option("--rounds", 3);
const seconds = option("--seconds", 30);
const site = requireSite();
const clockTicks = Number(execFileSync("getconf", [ "CLK_TCK" ]).toString());

const gzipped = (bytes) => gzipSync(bytes, {level : 9}).length;
const kb = (bytes) => `${(bytes / 1024).toFixed(0)} KB`;

// The moments a page reaches, in its own clock (ms from navigation): the first user input and
// the first picture put on a canvas, however the page draws it.
const kWatchDrawing = `(() => {
    window.__vortelixBench = { firstInput: null, firstDraw: null };
    const note = (what) => {
        if (window.__vortelixBench[what] === null) {
            window.__vortelixBench[what] = performance.now();
        }
    };
    for (const type of ["pointerdown", "keydown", "touchstart"]) {
        addEventListener(type, () => note("firstInput"), { capture: true });
    }
    const wrap = (prototype, name) => {
        const original = prototype?.[name];
        if (original) {
            prototype[name] = function (...args) {
                note("firstDraw");
                return original.apply(this, args);
            };
        }
    };
    wrap(window.CanvasRenderingContext2D?.prototype, "putImageData");
    wrap(window.CanvasRenderingContext2D?.prototype, "drawImage");
    wrap(window.ImageBitmapRenderingContext?.prototype, "transferFromImageBitmap");
    wrap(window.WebGLRenderingContext?.prototype, "texImage2D");
    wrap(window.WebGL2RenderingContext?.prototype, "texImage2D");
    wrap(window.WebGL2RenderingContext?.prototype, "texSubImage2D");
})();`;

// What a Chromium process is for: its --type (and the utility's service), else the browser.
// Chromium rewrites its children's command lines into one string, so they are searched whole.
function processKind(pid) {
    try {
        const line = readFileSync(`/proc/${pid}/cmdline`, "utf8");
        const type = /--type=(\S+)/.exec(line)?.[1];
        const service = /--utility-sub-type=(\S+)/.exec(line)?.[1];
        return type ? (service ? `${type} ${service}` : type) : "browser";
    } catch {
        return "gone";
    }
}

// Chromium's CPU over `seconds`, as a percentage of one core, every process of its group, in
// all and by the kind of process.
async function cpuRound(browser) {
    const before = new Map(browser.pids().map((pid) => [pid, processCpuTicks(pid)]));
    const started = process.hrtime.bigint();
    await sleep(seconds * 1000);
    const elapsed = Number(process.hrtime.bigint() - started) / 1e9;
    const percent = (ticks) => (100 * ticks) / clockTicks / elapsed;
    let used = 0;
    const byKind = {};
    for (const pid of browser.pids()) {
        const ticks = processCpuTicks(pid) - (before.get(pid) ?? 0);
        used += ticks;
        const kind = processKind(pid);
        byKind[kind] = (byKind[kind] ?? 0) + percent(ticks);
    }
    return {total : percent(used), byKind};
}

async function cpuRounds(browser) {
    const results = [];
    for (let round = 0; round < rounds; ++round) {
        results.push(await cpuRound(browser));
    }
    return results;
}

const pulse = await startPrivateSoundServer();
const work = mkdtempSync(join(tmpdir(), "vortelix-bench-web-"));
const results = {};
try {
    // The tune the main screen plays, as the native program mixes it in the same config.
    const config = nativeConfig();
    const tuneFrames = kIntroFrames + Math.ceil((seconds * rounds + 10) * kFrameHz);
    const {folder} =
        runNativeSim([ "--frames", String(tuneFrames), "--wav", "tune.wav" ], {config});
    writeFileSync(join(work, "tune.wav"), readFileSync(join(folder, "tune.wav")));
    removeFolder(folder);
    writeFileSync(join(work, "index.html"),
                  '<!doctype html><title>floor</title><audio src="tune.wav" autoplay loop>' +
                      "</audio>\n");

    // A first visit, up to the main screen.
    const server = await serveFolder(site);
    const browser = await launch({autoplay : true, env : pulse.env});
    try {
        const page = await browser.newPage();
        await page.addInitScript(kWatchDrawing);
        await page.navigate(`${server.url}/`);
        await page.waitFor("window.vortelixPage?.state() === 'waiting'",
                           {intervalMs : 5, what : "the page offering the start"});
        await page.click(320, 240);
        await page.waitFor("window.__vortelixBench.firstDraw !== null",
                           {what : "a first picture on the canvas"});
        const moments = await page.evaluate(`({ ...window.__vortelixBench,
            load: performance.getEntriesByType("navigation")[0].loadEventEnd,
            marks: performance.getEntriesByType("mark").map((m) => [m.name, m.startTime]) })`);
        results.moments = moments;
        await answerSetup(page);
        await sleep(((kIntroFrames + 120) / kFrameHz) * 1000);
        results.fetched = server.requests.filter((request) => request.status === 200);
        const ticksBefore = await page.evaluate("window.vortelixPage.ticks()");
        const ticksFrom = process.hrtime.bigint();
        results.program = await cpuRounds(browser);
        results.ticksPerSecond =
            (await page.evaluate("window.vortelixPage.ticks()") - ticksBefore) /
            (Number(process.hrtime.bigint() - ticksFrom) / 1e9);
        results.errors = page.errors;
    } finally {
        await browser.close();
        await server.close();
    }

    // The floor: the same tune from a WAV in an <audio> element on a blank page.
    const floorServer = await serveFolder(work);
    const floorBrowser = await launch({autoplay : true, env : pulse.env});
    try {
        const page = await floorBrowser.newPage();
        await page.navigate(`${floorServer.url}/`);
        await page.waitFor("!document.querySelector('audio').paused && " +
                               "document.querySelector('audio').currentTime > 0",
                           {what : "the <audio> element playing"});
        // Past the decoding of the file and the start of the stream.
        await sleep(3000);
        results.floor = await cpuRounds(floorBrowser);
    } finally {
        await floorBrowser.close();
        await floorServer.close();
    }
} finally {
    pulse.close();
    rmSync(work, {recursive : true, force : true});
}

const wasm = readFileSync(join(site, "vortelix.wasm"));
let loadRaw = 0;
let loadGzipped = 0;
const files = new Set();
for (const {path} of results.fetched) {
    if (files.has(path)) {
        continue;
    }
    files.add(path);
    const bytes = readFileSync(join(site, path.endsWith("/") ? `${path}index.html` : path));
    loadRaw += bytes.length;
    loadGzipped += gzipped(bytes);
}
const spread = (values) => `${Math.min(...values).toFixed(1)}-${Math.max(...values).toFixed(1)}`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const {moments} = results;

console.log(`Chromium ${process.env.VORTELIX_CHROMIUM ?? "chromium"}, ${rounds} rounds of ` +
            `${seconds} s, loopback`);
console.log("| what | measured | goal |");
console.log("|---|---|---|");
console.log(`| vortelix.wasm | ${kb(wasm.length)}, ${kb(gzipped(wasm))} gzipped | |`);
console.log(`| first load, ${files.size} files (disk included) | ${kb(loadRaw)}, ` +
            `${kb(loadGzipped)} gzipped | <= 1.5 MB gzipped |`);
const ms = (value) => `${value.toFixed(0)} ms`;
console.log(`| navigation to the load event | ${ms(moments.load)} | |`);
console.log(`| navigation to the start offered (the disk fetched), the click | ` +
            `${ms(moments.firstInput)} | |`);
console.log(`| the click to the first picture on the canvas | ` +
            `${ms(moments.firstDraw - moments.firstInput)} | |`);
console.log(`| navigation to the first picture, the click given at once | ` +
            `${ms(moments.firstDraw)} | <= 500 ms |`);
console.log(`| ticks a second on the main screen | ${results.ticksPerSecond.toFixed(2)} | 59.94 |`);
const totals = (rounds) => rounds.map((round) => round.total);
console.log(`| Chromium CPU, main screen | ${median(totals(results.program)).toFixed(1)}% ` +
            `(${spread(totals(results.program))}) of a core | <= 10% |`);
console.log(`| Chromium CPU, <audio> of the same tune on a blank page (floor) | ` +
            `${median(totals(results.floor)).toFixed(1)}% (${spread(totals(results.floor))}) | |`);
const kinds = (rounds) =>
    Object.keys(rounds[0].byKind)
        .map((kind) =>
                 `${kind} ${median(rounds.map((round) => round.byKind[kind] ?? 0)).toFixed(1)}%`)
        .join(", ");
console.log(`main screen by process: ${kinds(results.program)}`);
console.log(`floor by process: ${kinds(results.floor)}`);
console.log(`load average at the end: ${readFileSync("/proc/loadavg", "utf8").trim()}`);
console.log(`files: ${[...files].join(" ")}`);
if (moments.marks.length > 0) {
    console.log(`page marks: ${
        moments.marks.map(([ name, at ]) => `${name} ${at.toFixed(0)} ms`).join(", ")}`);
}
if (results.errors.length > 0) {
    console.log(`page errors: ${results.errors.join("; ")}`);
}
