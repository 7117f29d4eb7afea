// The main screen in Chromium against the native program on the same disk: its picture above
// the panel, and the song changes by the F3 key, a tap on F3's button and a click on F5's.
//
// Above the panel (rows 0..374) the main screen is static once drawn, but for the button of the
// song playing and the text colours the typewriter cycles; so the canvas is compared with native
// snaps of the same button state over a stretch where every cycle phase shows.

import assert from "node:assert/strict";
import {after, before, test} from "node:test";

import {launch, requireSite, serveFolder} from "./cdp.mjs";
import {
    answerSetup,
    nativeConfig,
    nativeSnaps,
    pageErrors,
    rgbRows,
    sleep,
    startWithGesture,
    waitForCanvasMatch,
} from "./disk_page.mjs";

const site = requireSite();
const kPanelTop = 375;
// Native key times: after the main screen is shown and before the typewriter's first line, so
// the snaps that follow pass through every cycle phase.
const kF3Tick = 1035;
const kF5Tick = 1045;
const kSnapTicks = Array.from({length : 91}, (_, i) => 1050 + i);
const makeKey =
    (tick, make) => [`${tick}:${make}`, `${tick + 3}:${(parseInt(make, 16) | 0x80).toString(16)}`];

let server;
let browser;
let page;
let config;
let screens;

function title() { return page.evaluate("navigator.mediaSession.metadata?.title ?? null"); }

async function waitForTitle(expected) {
    await page.waitFor(`navigator.mediaSession.metadata?.title === ${JSON.stringify(expected)}`,
                       {timeoutMs : 5000, what : `the Media Session title "${expected}"`});
}

// The centre of the box of pixels that differ between two pictures above the panel: the
// button that went down.
function changedCentre(a, b) {
    const left = rgbRows(a, kPanelTop);
    const right = rgbRows(b, kPanelTop);
    let minX = Infinity, minY = Infinity, maxX = -1, maxY = -1;
    for (let p = 0; p < 640 * kPanelTop; ++p) {
        if (left.compare(right, p * 3, p * 3 + 3, p * 3, p * 3 + 3) !== 0) {
            const x = p % 640, y = Math.floor(p / 640);
            minX = Math.min(minX, x), maxX = Math.max(maxX, x);
            minY = Math.min(minY, y), maxY = Math.max(maxY, y);
        }
    }
    assert.ok(maxX >= 0, "the native screens do not differ: no button went down");
    return {x : Math.round((minX + maxX) / 2), y : Math.round((minY + maxY) / 2)};
}

before(async () => {
    config = nativeConfig();
    screens = {
        none : nativeSnaps(kSnapTicks, {config}),
        f3 : nativeSnaps(kSnapTicks, {config, keys : makeKey(kF3Tick, "3D")}),
        f5 : nativeSnaps(kSnapTicks,
                         {config, keys : [...makeKey(kF3Tick, "3D"), ...makeKey(kF5Tick, "3F") ]}),
        f5alone : nativeSnaps([ 1140 ], {config, keys : makeKey(kF5Tick, "3F")}),
    };
    server = await serveFolder(site);
    browser = await launch();
    page = await browser.newPage();
    await page.navigate(`${server.url}/`);
    await startWithGesture(page);
    await answerSetup(page);
});

after(async () => {
    await browser?.close();
    await server?.close();
});

test("the main screen above the panel is the native one, no button down", async () => {
    const tick = await waitForCanvasMatch(page, screens.none, kPanelTop, {timeoutMs : 40000});
    assert.ok(screens.none.has(tick));
    assert.deepEqual(pageErrors(page), []);
});

test("the F3 key presses F3's button and plays its song", async () => {
    await page.press("F3");
    await waitForCanvasMatch(page, screens.f3, kPanelTop, {timeoutMs : 5000});
    await waitForTitle("Rush To The Moon (rmx)");
});

test("a click on F5's button plays its song", async () => {
    // F5's button alone: from F3 to F5 both buttons change.
    const centre = changedCentre(screens.none.get(1140), screens.f5alone.get(1140));
    await page.click(centre.x, centre.y);
    await waitForCanvasMatch(page, screens.f5, kPanelTop, {timeoutMs : 5000});
    await waitForTitle("Space Halberd");
});

test("a tap on F3's button plays its song", async () => {
    assert.equal(await title(), "Space Halberd", "the tap needs another song playing first");
    const centre = changedCentre(screens.none.get(1140), screens.f3.get(1140));
    await page.tap(centre.x, centre.y);
    await waitForCanvasMatch(page, screens.f3, kPanelTop, {timeoutMs : 5000});
    await waitForTitle("Rush To The Moon (rmx)");
    await sleep(200);
    assert.deepEqual(pageErrors(page), []);
});
