// The web build every web test runs against: VORTELIX_WEB_BUILD names it (build/web). When what a
// test needs is not built, the test is skipped with ctest's skip status and says to run
// scripts/web; with VORTELIX_REQUIRE_WEB=1 (scripts/test sets it) it fails instead.
import fs from "node:fs";
import path from "node:path";

export const kSkipStatus = 77;

// Where the web build is: VORTELIX_WEB_BUILD, else build/web of this checkout (a benchmark run
// by hand).
export function webBuildDir() {
    const here = new URL(".", import.meta.url).pathname;
    return path.resolve(process.env.VORTELIX_WEB_BUILD ?? path.join(here, "../../build/web"));
}

// The web build's folder, once every one of needed (paths in it, or absolute) exists; otherwise
// the process ends here with the skip status, or 1 when the web build is required.
export function webBuild(...needed) {
    const folder = webBuildDir();
    const missing =
        needed.map((file) => path.resolve(folder, file)).filter((file) => !fs.existsSync(file));
    if (missing.length === 0) {
        return folder;
    }
    const required = process.env.VORTELIX_REQUIRE_WEB === "1";
    console.error(
        `${required ? "error" : "skipped"}: ${missing.join(", ")} missing: run scripts/web first`,
    );
    process.exit(required ? 1 : kSkipStatus);
}
