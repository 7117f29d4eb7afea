// The music as Chromium plays it, recorded from a private PulseAudio's null sink, and the page
// going on while hidden: its ticks then follow the audio clock, so the typewriter advances and
// the sound goes on.

import assert from "node:assert/strict";
import {readFileSync} from "node:fs";
import {join} from "node:path";
import {after, before, test} from "node:test";

import {launch, requireSite, serveFolder} from "./cdp.mjs";
import {
    answerSetup,
    kFrameHz,
    nativeConfig,
    pageErrors,
    removeFolder,
    runNativeSim,
    sleep,
    startWithGesture,
} from "./disk_page.mjs";
import {decodePng} from "./png.mjs";
import {level, startPrivateSoundServer} from "./sound_server.mjs";

const site = requireSite();

// The typewriter's strip: rows 395..417, from the main screen on.
const kStripTop = 395;
const kStripRows = 23;
const kStripTicks = Array.from({length : 480}, (_, i) => 1029 + i);
// The first line is typed over these ticks, one character a frame: each state is a tick.
const kFirstLine = [ 1078, 1131 ];
const kHiddenMs = 4500;

let pulse;
let server;
let browser;
let page;
let nativeRms;
let strips;

function strip({width, rgba}) {
    return rgba.subarray(width * kStripTop * 4, width * (kStripTop + kStripRows) * 4);
}

// The ticks at which the native strip equals the canvas's.
async function stripTicks() {
    const canvas = strip(await page.canvasPixels());
    return kStripTicks.filter((tick) => strips.get(tick).equals(canvas));
}

// 16-bit samples of a WAV file's data chunk.
function wavSamples(bytes) {
    let offset = 12;
    while (offset + 8 <= bytes.length) {
        const size = bytes.readUInt32LE(offset + 4);
        if (bytes.toString("latin1", offset, offset + 4) === "data") {
            const data = new Uint8Array(bytes.subarray(offset + 8, offset + 8 + size));
            return new Int16Array(data.buffer, 0, Math.floor(data.length / 2));
        }
        offset += 8 + size + (size & 1);
    }
    throw new Error("the native WAV has no data chunk");
}

before(async () => {
    const config = nativeConfig();
    // The start-up tune at full volume (from tick 129) up to the main screen, as the native
    // program mixes it in the same config: 16-bit stereo at 44,100 Hz.
    const args = [ "--frames", String(kStripTicks.at(-1) + 1), "--wav", "tune.wav" ];
    for (const tick of kStripTicks) {
        args.push("--snap", `${tick}:strip${tick}.png`);
    }
    const {folder} = runNativeSim(args, {config});
    try {
        const samples = wavSamples(readFileSync(join(folder, "tune.wav")));
        const perTick = (44100 * 2) / kFrameHz;
        nativeRms =
            level(samples.subarray(Math.round(200 * perTick), Math.round(1000 * perTick))).rms;
        strips =
            new Map(kStripTicks.map((tick) => [tick, Buffer.from(strip(decodePng(readFileSync(
                                                         join(folder, `strip${tick}.png`)))))]));
    } finally {
        removeFolder(folder);
    }
    pulse = await startPrivateSoundServer();
    server = await serveFolder(site);
    browser = await launch({autoplay : true, env : pulse.env});
    page = await browser.newPage();
    await page.navigate(`${server.url}/`);
    await startWithGesture(page);
    await answerSetup(page);
});

after(async () => {
    await browser?.close();
    await server?.close();
    pulse?.close();
});

function assertMusic(samples, what, t) {
    assert.ok(samples.length > 44100, `${what}: only ${samples.length} samples were recorded`);
    const {rms, peak} = level(samples);
    t.diagnostic(`${what}: level ${rms.toFixed(4)} (native ${nativeRms.toFixed(4)}), ` +
                 `peak ${peak.toFixed(3)}`);
    const distinct = new Set(samples).size;
    assert.ok(distinct > 1000, `${what}: ${distinct} distinct sample values, no music`);
    // Within 6 dB of the native mix of the same tune: neither a whisper nor noise at full scale.
    assert.ok(rms > nativeRms / 2 && rms < nativeRms * 2,
              `${what}: level ${rms.toFixed(4)} against the native ${nativeRms.toFixed(4)}`);
    assert.ok(peak < 1, `${what}: the signal clips`);
}

test("the music is heard: Chromium's output carries the start-up tune", async (t) => {
    // The intro raises the volume over its first 129 frames.
    await sleep(3000);
    assertMusic(await pulse.record(3000), "the start-up tune", t);
});

test("a hidden page keeps ticking on the audio clock", async (t) => {
    let before = [];
    const deadline = Date.now() + 40000;
    while (!(before.length === 1 && before[0] >= kFirstLine[0] && before[0] <= kFirstLine[1])) {
        assert.ok(Date.now() < deadline, "the typewriter's first line never showed");
        await sleep(10);
        before = await stripTicks();
    }
    const hiddenAt = Date.now();
    const ticksAt = await page.evaluate("window.vortelixPage.ticks()");
    await page.setHidden(true);
    assert.equal(await page.evaluate("document.hidden"), true, "the page did not become hidden");
    const heard = await pulse.record(kHiddenMs);
    // The page's own count, read while still hidden: the ticks keep the frame rate's pace.
    const hiddenFor = (Date.now() - hiddenAt) / 1000;
    const counted = await page.evaluate("window.vortelixPage.ticks()") - ticksAt;
    assert.ok(counted >= 0.8 * hiddenFor * kFrameHz && counted <= 1.1 * hiddenFor * kFrameHz,
              `the page counted ${counted} ticks in ${hiddenFor.toFixed(2)} s hidden`);
    await page.setHidden(false);
    await sleep(100);
    const shownAfter = (Date.now() - hiddenAt) / 1000;
    const after = (await stripTicks()).filter((tick) => tick > before[0]);
    assert.ok(after.length > 0, "the strip after the hidden time is none the native program " +
                                    `shows within tick ${kStripTicks.at(-1)}`);
    const passed = Math.min(...after) - before[0];
    assert.ok(
        passed >= 0.5 * shownAfter * kFrameHz,
        `${passed} ticks at least in ${shownAfter.toFixed(1)} s hidden: the page stood still`);
    t.diagnostic(`${passed} ticks at least by the strip in ${shownAfter.toFixed(1)} s ` +
                 `hidden; the page counted ${counted} in ${hiddenFor.toFixed(2)} s`);
    assertMusic(heard, "while hidden", t);
    assert.deepEqual(pageErrors(page), []);
});
