// What the browser tests and the benchmark know about the page and the program it runs: the
// native vortelix-sim beside it on the same disk, the config the page keeps, the gesture that
// starts it, and comparisons of its canvas with the native screen.

import {execFileSync} from "node:child_process";
import {cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join, resolve} from "node:path";

import {webBuildDir} from "./cdp.mjs";
import {decodePng} from "./png.mjs";

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The frames of the intro, fade-in of the main screen included.
export const kIntroFrames = 1028;
export const kFrameHz = 59.94;

// The native vortelix-sim: VORTELIX_SIM (the test build's, set by ctest), else the release one.
export function nativeSim() {
    const sim = process.env.VORTELIX_SIM ?? join(webBuildDir(), "../release/vortelix-sim");
    if (!existsSync(sim)) {
        throw new Error(`no native vortelix-sim at ${sim}: build it or set VORTELIX_SIM`);
    }
    return resolve(sim);
}

// The disk the site plays, as the page fetches it.
export function siteDisk() { return join(webBuildDir(), "site", "disk"); }

// runNativeSim(args, { config, input }): vortelix-sim run in a fresh copy of the site's disk,
// with config (14 bytes) as VORTELIX.CFG or none, input on stdin. Returns { folder, stdout }
// and the caller removes the folder with removeFolder.
export function runNativeSim(args, {config = null, input = ""} = {}) {
    const folder = mkdtempSync(join(tmpdir(), "vortelix-native-"));
    cpSync(siteDisk(), folder, {recursive : true});
    rmSync(join(folder, "VORTELIX.CFG"), {force : true});
    if (config) {
        writeFileSync(join(folder, "VORTELIX.CFG"), config);
    }
    const stdout = execFileSync(nativeSim(), args, {
        cwd : folder,
        input,
        maxBuffer : 64 << 20,
        stdio : [ "pipe", "pipe", "inherit" ],
    });
    return {folder, stdout};
}

export function removeFolder(folder) { rmSync(folder, {recursive : true, force : true}); }

// The setup answers the tests give: Sound Blaster 16 as detected, port 220h, IRQ 7 (one down),
// DMA 1, 44,100 Hz, 16-bit stereo (one down from the preselected 16-bit mono). As DOM key codes
// for the page and as the bytes the native dialog reads on stdin.
export const kSetupKeys =
    [ "Enter", "Enter", "ArrowDown", "Enter", "Enter", "Enter", "ArrowDown", "Enter" ];
export const kSetupInput = "\r\r\x1b[B\r\r\r\x1b[B\r";

// The VORTELIX.CFG the native program writes for kSetupInput.
export function nativeConfig() {
    const {folder} = runNativeSim([ "--frames", "1" ], {input : kSetupInput});
    try {
        return readFileSync(join(folder, "VORTELIX.CFG"));
    } finally {
        removeFolder(folder);
    }
}

// The config the page keeps in localStorage, as bytes: whichever value is exactly 14 bytes
// written in hex or base64. Resolves to { key, bytes } or null when none is stored.
export async function storedConfig(page) {
    const entries = await page.evaluate(
        "Object.keys(localStorage).map((key) => [key, localStorage.getItem(key)])");
    for (const [key, value] of entries) {
        if (/^[0-9a-fA-F]{28}$/.test(value)) {
            return {key, bytes : Buffer.from(value, "hex")};
        }
        if (/^[A-Za-z0-9+/]{19}=?$/.test(value)) {
            const bytes = Buffer.from(value, "base64");
            if (bytes.length === 14) {
                return {key, bytes};
            }
        }
    }
    return null;
}

// The errors the page raised, a file it asked for and did not get among them.
export function pageErrors(page) { return page.errors; }

// Starts the program the way a visitor does: the page asks for a click or a key first.
export async function startWithGesture(page, how = "click") {
    await page.waitFor("/click or press a key/i.test(document.body.innerText)",
                       {what : 'the page saying "click or press a key"'});
    if (how === "click") {
        await page.click(320, 240);
    } else {
        await page.press(how);
    }
}

// Answers the setup dialog with kSetupKeys, a key at a time as a person types.
export async function answerSetup(page) {
    for (const code of kSetupKeys) {
        await page.press(code);
        await sleep(150);
    }
}

// A picture's rows 0 to rows-1 as RGB, alpha dropped, for comparisons.
export function rgbRows({width, rgba}, rows) {
    const out = Buffer.alloc(width * rows * 3);
    for (let p = 0; p < width * rows; ++p) {
        out[p * 3] = rgba[p * 4];
        out[p * 3 + 1] = rgba[p * 4 + 1];
        out[p * 3 + 2] = rgba[p * 4 + 2];
    }
    return out;
}

// Native snaps of the given ticks (one run), as decoded pictures keyed by tick.
export function nativeSnaps(ticks, {config, keys = []} = {}) {
    const args = [ "--frames", String(Math.max(...ticks) + 1) ];
    for (const tick of ticks) {
        args.push("--snap", `${tick}:snap${tick}.png`);
    }
    for (const key of keys) {
        args.push("--key", key);
    }
    const {folder} = runNativeSim(args, {config});
    try {
        const snaps = new Map();
        for (const tick of ticks) {
            snaps.set(tick, decodePng(readFileSync(join(folder, `snap${tick}.png`))));
        }
        return snaps;
    } finally {
        removeFolder(folder);
    }
}

// Each picture's rows, made once for all the comparisons with it.
const rowsMade = new WeakMap();
function rgbRowsKept(picture, rows) {
    const kept = rowsMade.get(picture);
    if (kept?.rows === rows) {
        return kept.bytes;
    }
    const bytes = rgbRows(picture, rows);
    rowsMade.set(picture, {rows, bytes});
    return bytes;
}

// How many of the first rows' pixels differ between two pictures.
export function differingPixels(a, b, rows) {
    const left = rgbRowsKept(a, rows);
    const right = rgbRowsKept(b, rows);
    let count = 0;
    for (let i = 0; i < left.length; i += 3) {
        if (left[i] !== right[i] || left[i + 1] !== right[i + 1] || left[i + 2] !== right[i + 2]) {
            ++count;
        }
    }
    return count;
}

// Polls the canvas until its first rows equal one of the pictures; resolves to the matching
// key, or rejects with the closest one's difference.
export async function waitForCanvasMatch(page, pictures, rows, {timeoutMs = 30000} = {}) {
    const deadline = Date.now() + timeoutMs;
    let best = {key : null, differing : Infinity};
    for (;;) {
        const canvas = await page.canvasPixels();
        if (canvas.width !== 640 || canvas.height !== 480) {
            throw new Error(`the canvas is ${canvas.width}x${canvas.height}, not 640x480`);
        }
        for (const [key, picture] of pictures) {
            const differing = differingPixels(canvas, picture, rows);
            if (differing === 0) {
                return key;
            }
            if (differing < best.differing) {
                best = {key, differing};
            }
        }
        if (Date.now() > deadline) {
            throw new Error(`the canvas's rows 0..${rows - 1} never equalled the native screen ` +
                            `within ${timeoutMs} ms: closest was ${best.key} with ` +
                            `${best.differing} pixels different`);
        }
        await sleep(100);
    }
}
