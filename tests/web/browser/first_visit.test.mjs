// A first visit and a second one in the same browser profile: the page loads cleanly, waits
// for a gesture, asks the sound setup on the canvas, keeps the answers as the very VORTELIX.CFG
// the native program writes, and on the second visit starts the intro without asking.

import assert from "node:assert/strict";
import {mkdtempSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, test} from "node:test";

import {launch, requireSite, serveFolder} from "./cdp.mjs";
import {
    answerSetup,
    nativeConfig,
    nativeSnaps,
    pageErrors,
    sleep,
    startWithGesture,
    storedConfig,
    waitForCanvasMatch,
} from "./disk_page.mjs";

const site = requireSite();
// Inside the hold of the logo in its own colours (after the fade-in, before the fade-out): the
// intro is static there for 70 frames.
const kLogoTicks = [ 452, 470, 490, 510 ];

let server;
let profile;
let browser;
let page;
let config;

// The number of distinct colours on the canvas.
async function canvasColours() {
    const {rgba} = await page.canvasPixels();
    const colours = new Set();
    for (let i = 0; i < rgba.length; i += 4) {
        colours.add(rgba.readUInt32BE(i));
    }
    return colours.size;
}

async function visit() {
    await browser?.close();
    browser = await launch({userDataDir : profile});
    page = await browser.newPage();
    await page.navigate(`${server.url}/`);
}

before(async () => {
    config = nativeConfig();
    server = await serveFolder(site);
    profile = mkdtempSync(join(tmpdir(), "vortelix-profile-"));
});

after(async () => {
    await browser?.close();
    await server?.close();
    rmSync(profile, {recursive : true, force : true});
});

test("first visit: the page loads without errors and waits for a gesture", async () => {
    await visit();
    await page.waitFor("/click or press a key/i.test(document.body.innerText)",
                       {what : 'the page saying "click or press a key"'});
    await sleep(500);
    assert.deepEqual(pageErrors(page), []);
    assert.equal(await storedConfig(page), null, "a fresh profile already holds a config");
});

test("first visit: the setup dialog shows on the canvas and is answered by keys", async () => {
    await startWithGesture(page, "Space");
    await page.waitFor(`(() => { const c = document.querySelector("canvas");
                                 return c && c.width === 640 && c.height === 480; })()`,
                       {what : "a 640x480 canvas"});
    const deadline = Date.now() + 10000;
    while ((await canvasColours()) < 3) {
        assert.ok(Date.now() < deadline, "the canvas never showed the setup dialog's text");
        await sleep(100);
    }
    const shown = await page.canvasPixels();
    await page.press("ArrowDown");
    await sleep(300);
    const moved = await page.canvasPixels();
    assert.notDeepEqual(moved.rgba, shown.rgba, "ArrowDown did not move the selection");
    await page.press("ArrowUp");
    await sleep(300);
    assert.deepEqual((await page.canvasPixels()).rgba, shown.rgba,
                     "ArrowUp did not bring the selection back");
    await answerSetup(page);
    await page.waitFor("localStorage.length > 0", {what : "the config in localStorage"});
    const stored = await storedConfig(page);
    assert.ok(stored, "localStorage holds no value of 14 bytes in hex or base64");
    assert.deepEqual([...stored.bytes ], [...config ],
                     "the stored config is not the VORTELIX.CFG the native program writes");
    assert.deepEqual(pageErrors(page), []);
});

test("second visit: the config is kept and the intro runs without the dialog", async () => {
    await visit();
    const stored = await storedConfig(page);
    assert.ok(stored, "the config did not survive closing the browser");
    assert.deepEqual([...stored.bytes ], [...config ]);
    await startWithGesture(page);
    // No key is given: only a program that skipped the dialog reaches the logo.
    const logo = nativeSnaps(kLogoTicks, {config});
    await waitForCanvasMatch(page, logo, 480, {timeoutMs : 20000});
    assert.deepEqual([...(await storedConfig(page)).bytes ], [...config ]);
    assert.deepEqual(pageErrors(page), []);
});
