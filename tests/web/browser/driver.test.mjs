// The driver itself, on a small page of its own (no web build needed): its server, the keys,
// clicks and taps as a page sees them, the canvas's pixels, the hidden tab and the shutdown.

import assert from "node:assert/strict";
import {mkdirSync, mkdtempSync, rmSync, writeFileSync} from "node:fs";
import {request} from "node:http";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, test} from "node:test";

import {launch, processGroupPids, serveFolder} from "./cdp.mjs";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// A 640x480 canvas shown at one and a half times its size, 37 pixels in and 11 down, on a page
// that cannot scroll, with a marker pixel pattern, and every key and pointer event the page gets,
// in page terms.
const kPage = `<!doctype html><html><body style="margin:0; overflow:hidden">
<canvas width="640" height="480"
        style="position:absolute; left:37px; top:11px; width:960px; height:720px"></canvas>
<script>
window.seen = [];
window.frames = 0;
const step = () => { ++window.frames; requestAnimationFrame(step); };
requestAnimationFrame(step);
const canvas = document.querySelector("canvas");
const context = canvas.getContext("2d");
context.fillStyle = "#000";
context.fillRect(0, 0, 640, 480);
context.fillStyle = "rgb(10, 200, 30)";
context.fillRect(100, 50, 3, 2);
const pixel = (event) => [Math.floor(event.offsetX / 1.5), Math.floor(event.offsetY / 1.5)];
canvas.addEventListener("pointerdown", (event) => seen.push(["pointer", event.pointerType,
                                                             ...pixel(event)]));
addEventListener("keydown", (event) => seen.push(["down", event.code, event.key, event.keyCode,
                                                  event.location]));
addEventListener("keyup", (event) => seen.push(["up", event.code]));
</script></body></html>`;

let folder;
let server;
let browser;
let page;

before(async () => {
    folder = mkdtempSync(join(tmpdir(), "vortelix-driver-"));
    mkdirSync(join(folder, "inner"));
    writeFileSync(join(folder, "index.html"), kPage);
    writeFileSync(join(folder, "inner", "program.wasm"), Buffer.from([ 0, 0x61, 0x73, 0x6d ]));
    writeFileSync(join(tmpdir(), "vortelix-driver-outside.txt"), "outside");
    server = await serveFolder(join(folder, "inner"));
    const pageServer = await serveFolder(folder);
    browser = await launch();
    page = await browser.newPage();
    await page.navigate(`${pageServer.url}/`);
    after(() => pageServer.close());
});

after(async () => {
    await browser?.close();
    await server?.close();
    rmSync(folder, {recursive : true, force : true});
    rmSync(join(tmpdir(), "vortelix-driver-outside.txt"), {force : true});
});

// A raw GET of a path as written, not normalised by a URL parser.
function get(path) {
    return new Promise((done, reject) => {
        const {port} = new URL(server.url);
        request({host : "127.0.0.1", port, path}, (response) => {
            const chunks = [];
            response.on("data", (chunk) => chunks.push(chunk));
            response.on("end", () => done({
                                   status : response.statusCode,
                                   type : response.headers["content-type"],
                                   body : Buffer.concat(chunks),
                               }));
        }).on("error", reject).end();
    });
}

test("the server gives the folder's files with their types and nothing outside it", async () => {
    const wasm = await get("/program.wasm");
    assert.equal(wasm.status, 200);
    assert.equal(wasm.type, "application/wasm");
    assert.deepEqual([...wasm.body ], [ 0, 0x61, 0x73, 0x6d ]);
    for (const path of ["/../index.html", "/%2e%2e/index.html",
                        "/..%2f..%2fvortelix-driver-outside.txt", "/missing.js", "/%zz"]) {
        assert.equal((await get(path)).status, 404, path);
    }
});

test("keys reach the page with their code, key, key code and location", async () => {
    const cases = [
        [ "F3", "F3", 114, 0 ],
        [ "F12", "F12", 123, 0 ],
        [ "Escape", "Escape", 27, 0 ],
        [ "Enter", "Enter", 13, 0 ],
        [ "ArrowDown", "ArrowDown", 40, 0 ],
        [ "PageUp", "PageUp", 33, 0 ],
        [ "NumpadAdd", "+", 107, 3 ],
        [ "NumpadSubtract", "-", 109, 3 ],
        [ "KeyQ", "q", 81, 0 ],
        [ "Digit7", "7", 55, 0 ],
        [ "Space", " ", 32, 0 ],
    ];
    await page.evaluate("seen.length = 0");
    for (const [code] of cases) {
        await page.press(code, 10);
    }
    const seen = await page.evaluate("seen");
    assert.deepEqual(
        seen, cases.flatMap(
                  ([ code, key, keyCode,
                     location ]) => [[ "down", code, key, keyCode, location ], [ "up", code ]]));
});

test("a click and a tap land on the canvas pixel asked for", async () => {
    await page.evaluate("seen.length = 0");
    await page.click(100, 50);
    await page.tap(639, 479);
    await page.click(0, 0);
    assert.deepEqual(await page.evaluate("seen"), [
        [ "pointer", "mouse", 100, 50 ],
        [ "pointer", "touch", 639, 479 ],
        [ "pointer", "mouse", 0, 0 ],
    ]);
});

test("the canvas's own pixels, not the page's scaled picture", async () => {
    const {width, height, rgba} = await page.canvasPixels();
    assert.equal(width, 640);
    assert.equal(height, 480);
    const at = (x, y) => [...rgba.subarray((y * 640 + x) * 4, (y * 640 + x) * 4 + 4)];
    assert.deepEqual(at(100, 50), [ 10, 200, 30, 255 ]);
    assert.deepEqual(at(102, 51), [ 10, 200, 30, 255 ]);
    assert.deepEqual(at(103, 51), [ 0, 0, 0, 255 ]);
    assert.deepEqual(at(100, 52), [ 0, 0, 0, 255 ]);
});

// Headless Chromium stops a hidden tab's animation frames when it is idle, but a loaded machine
// has seen it keep sending them: what the page goes by is its visibility, and its frames once
// shown again.
test("a hidden page is document.hidden, and gets animation frames once shown", async () => {
    await page.evaluate(`window.visibilityChanges = 0;
        document.addEventListener("visibilitychange", () => ++window.visibilityChanges)`);
    await page.setHidden(true);
    assert.equal(await page.evaluate("document.visibilityState"), "hidden");
    assert.equal(await page.evaluate("document.hidden"), true);
    await page.setHidden(false);
    assert.equal(await page.evaluate("document.visibilityState"), "visible");
    assert.equal(await page.evaluate("window.visibilityChanges"), 2);
    const shownFrames = await page.evaluate("frames");
    await sleep(500);
    assert.ok((await page.evaluate("frames")) > shownFrames + 5, "no frames once shown again");
});

test("console errors and exceptions are collected", async () => {
    await page.evaluate(
        "console.error('marker one'); setTimeout(() => { throw new Error('marker two'); })");
    await sleep(200);
    assert.ok(page.errors.some((error) => /marker one/.test(error)), page.errors.join("\n"));
    assert.ok(page.errors.some((error) => /marker two/.test(error)), page.errors.join("\n"));
});

test("closing the browser leaves none of its processes", async () => {
    const group = browser.pid;
    assert.ok(processGroupPids(group).length > 1,
              "the browser runs in no process group of its own");
    await browser.close();
    browser = null;
    assert.deepEqual(processGroupPids(group), []);
});
