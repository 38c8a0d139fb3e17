// The page in a real browser: Debian's chromium headless, driven by puppeteer-core, opens
// tarnwick-web.html from file:// and is used as a clinician uses it, against tarnwick-cli's
// reports of the same inputs.
//   node page_test.js PAGE.html TARNWICK-CLI OUTPUT-FOLDER
// Screenshots and the saved report go into OUTPUT-FOLDER; the browser's profile is a fresh
// folder inside it, removed at the end.
"use strict";
const assert = require("node:assert/strict");
const { execFileSync, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const puppeteer = require("puppeteer-core");

const [pagePath, cli, outDir] = process.argv.slice(2);
if (!pagePath || !cli || !outDir) {
  console.error("usage: node page_test.js PAGE.html TARNWICK-CLI OUTPUT-FOLDER");
  process.exit(2);
}
const pageUrl = pathToFileURL(path.resolve(pagePath)).href;
const browserPath = fs.existsSync("/usr/lib/chromium/chromium") ? "/usr/lib/chromium/chromium" : "/usr/bin/chromium";

// tarnwick-cli's report (or, for a refused input, its message) of the same case.
function cliRun(command, options) {
  const args = command ? [command] : [];
  for (const [option, value] of options) args.push(option, value);
  const run = spawnSync(cli, args, { encoding: "utf8" });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr };
}

let failures = 0;
async function check(name, body) {
  try {
    await body();
    console.log("ok   " + name);
  } catch (error) {
    failures++;
    console.log("FAIL " + name + "\n" + (error.stack || error));
  }
}

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  const profile = fs.mkdtempSync(path.join(path.resolve(outDir), "profile-"));
  const downloads = path.join(path.resolve(outDir), "downloads");
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.mkdirSync(downloads);
  const args = ["--headless", "--no-first-run", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-gpu", "--user-data-dir=" + profile];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: browserPath, headless: true, args, userDataDir: profile,
                                           pipe: true });
  // Every request the page or its worker starts, and every breach of the page's policy.
  const requests = [];
  const violations = [];
  const watch = (target) => {
    if (!["page", "worker", "service_worker", "shared_worker"].includes(target.type())) return;
    target.createCDPSession().then(async (session) => {
      session.on("Network.requestWillBeSent", (event) => requests.push(event.request.url));
      session.on("Log.entryAdded", (event) => {
        if (/Content Security Policy/i.test(event.entry.text)) violations.push(event.entry.text);
      });
      await session.send("Network.enable").catch(() => {});
      await session.send("Log.enable").catch(() => {});
      await session.send("Runtime.runIfWaitingForDebugger").catch(() => {});
    }, () => {});
  };
  browser.on("targetcreated", watch);
  try {
    const page = await browser.newPage();
    page.on("console", (message) => {
      if (/Content Security Policy/i.test(message.text())) violations.push(message.text());
    });
    const cdp = await page.createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
    const open = async () => {
      await page.waitForFunction(() => document.body.dataset.ready === "true", { timeout: 60000 });
    };
    const reportText = () => page.$eval("#report", (e) => e.textContent);
    const message = () => page.$eval("#message", (e) => e.textContent);
    const computeWith = async (press) => {
      const before = await page.evaluate(() => document.getElementById("report").textContent.length);
      const shown = await message();
      await press();
      await page.waitForFunction((length, old) => {
        const busy = !document.getElementById("busy").hidden;
        const text = document.getElementById("report").textContent.length;
        const said = document.getElementById("message").textContent;
        return !busy && (text !== length || (said !== "" && said !== old));
      }, { timeout: 120000 }, before, shown);
    };
    const typeInto = async (id, text) => {
      await page.focus("#" + id);
      await page.$eval("#" + id, (e) => { e.value = ""; });
      await page.keyboard.type(text);
    };

    await page.goto(pageUrl);
    await open();
    let pageMs = 0, againMs = 0;

    await check("the first program's method is shown, its inputs named by their keys", async () => {
      assert.equal(await page.$eval("#method", (e) => e.value), "single-task");
      for (const id of ["mean", "sd", "n", "score", "compute", "report"]) assert.ok(await page.$("#" + id), id);
      // Each label names its field, so that a screen reader and a click find it.
      const labelled = await page.$$eval("#inputs input", (fields) => fields.every((f) => f.labels.length === 1));
      assert.ok(labelled);
    });

    await check("the reference case typed key by key gives the desktop's first report", async () => {
      for (const [id, text] of [["mean", "100"], ["sd", "15"], ["n", "20"], ["score", "70"]]) await typeInto(id, text);
      await computeWith(() => page.keyboard.press("Enter"));
      const report = await reportText();
      const expected = cliRun("", [["--mean", "100"], ["--sd", "15"], ["--n", "20"], ["--score", "70"]]);
      assert.equal(expected.status, 0);
      assert.equal(report, expected.stdout);
      assert.ok(report.includes(" One-tailed probability = 0.0328915\n"));
      assert.ok(report.includes(" Two-tailed probability = 0.0657830\n"));
      assert.ok(report.includes("patient's score = 3.2891%\n"));
      pageMs = Number(await page.evaluate(() => document.body.dataset.lastMs));
      await page.screenshot({ path: path.join(outDir, "page-default.png") });
      await page.setViewport({ width: 1024, height: 768 });
      await page.screenshot({ path: path.join(outDir, "page-1024x768.png") });
      // At 1024x768 nothing needs a sideways scroll.
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 1024));
    });

    await check("a refused key and a seventh character are told, and the field keeps its text", async () => {
      await page.focus("#sd");
      await page.keyboard.press("End");
      await page.keyboard.type("x");
      assert.equal(await message(), "INPUT ERROR\n\nEnter numeric data only.");
      assert.equal(await page.$eval("#sd", (e) => e.value), "15");
      await typeInto("score", "1234567");
      assert.equal(await message(), "Maximum length of input is 6 characters.");
      assert.equal(await page.$eval("#score", (e) => e.value), "123456");
    });

    await check("a rejected input gets the command line's message and the focus", async () => {
      await typeInto("score", "70");
      await typeInto("n", "2");
      await computeWith(() => page.click("#compute"));
      const expected = cliRun("", [["--mean", "100"], ["--sd", "15"], ["--n", "2"], ["--score", "70"]]);
      assert.equal(expected.status, 2);
      assert.equal(await message() + "\n", expected.stderr);
      assert.equal(await page.evaluate(() => document.activeElement.id), "n");
      await typeInto("n", "20");
    });

    await check("a second report follows the first after the rule line, with the limits chosen; Save writes them with CR LF", async () => {
      const first = await reportText();
      await page.click("#limits-1"); // one-sided lower
      await computeWith(() => page.click("#compute"));
      const both = await reportText();
      const second = both.slice(first.length);
      assert.ok(second.includes("\n 95% (one-sided) lower credible limit on the percentage = "), second);
      assert.ok(!second.includes("upper credible limit"), second);
      againMs = Number(await page.evaluate(() => document.body.dataset.lastMs));
      assert.ok(both.startsWith(first + "_".repeat(83) + "\n\nTARNWICK.EXE"));
      await page.click("#save");
      const saved = path.join(downloads, "tarnwick-report.txt");
      await page.waitForFunction(() => true); // let the download start
      for (let i = 0; i < 600 && !fs.existsSync(saved); i++) await new Promise((r) => setTimeout(r, 100));
      assert.equal(fs.readFileSync(saved, "utf8"), both.replace(/\n/g, "\r\n"));
    });

    await check("printed, the page is the report alone", async () => {
      await page.emulateMediaType("print");
      const shown = await page.evaluate(() => ["sheet", "viewer-buttons", "report", "print-date"].map(
        (id) => getComputedStyle(document.getElementById(id)).display));
      await page.emulateMediaType(null);
      assert.deepEqual(shown, ["none", "none", "block", "block"]);
    });

    await check("after a reload the control data are there and the patient's score is not", async () => {
      await page.reload();
      await open();
      const values = await page.evaluate(() => ["mean", "sd", "n", "score"].map((id) => document.getElementById(id).value));
      assert.deepEqual(values, ["100", "15", "20", ""]);
      assert.equal(await reportText(), "");
    });

    let extendedMs = 0;
    await check("the first case of a fresh page in extended precision is tarnwick-cli --precision extended's", async () => {
      assert.equal(await page.$eval("#precision-row", (e) => e.hidden), false);
      await typeInto("score", "70");
      await page.select("#precision", "extended");
      await computeWith(() => page.click("#compute"));
      const expected = cliRun("", [["--mean", "100"], ["--sd", "15"], ["--n", "20"], ["--score", "70"], ["--precision", "extended"]]);
      assert.equal(expected.status, 0, expected.stderr);
      assert.equal(await reportText(), expected.stdout);
      extendedMs = Number(await page.evaluate(() => document.body.dataset.lastMs));
      // A fresh page again for the cases after this one, its viewer empty.
      await page.reload();
      await open();
    });

    await check("at 200% zoom (640 x 480 CSS pixels) the form needs no sideways scroll and Compute is reachable", async () => {
      await page.setViewport({ width: 640, height: 480 });
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 640));
      const box = await page.$eval("#compute", (e) => { const r = e.getBoundingClientRect(); return [r.left, r.right]; });
      assert.ok(box[0] >= 0 && box[1] <= 640, String(box));
      await page.screenshot({ path: path.join(outDir, "page-200-percent.png") });
      await page.setViewport({ width: 1024, height: 768 });
    });

    await check("a case of the two-task method gives tarnwick-cli's report", async () => {
      const methods = JSON.parse(execFileSync(cli, ["methods", "--json"], { encoding: "utf8" }));
      const method = methods.find((m) => m.name === "two-task");
      const values = { mean_a: "100", sd_a: "15", mean_b: "50", sd_b: "10", r: "0.6", n: "20", score_a: "70", score_b: "55" };
      await page.select("#method", "two-task");
      for (const [key, text] of Object.entries(values)) await typeInto(key, text);
      await page.select("#impaired_when_b", "high");
      await computeWith(() => page.click("#compute"));
      const options = Object.entries(values).map(([key, text]) => [method.inputs.find((i) => i.key === key).option, text]);
      options.push(["--impaired-when-b", "high"]);
      const expected = cliRun(method.command, options);
      assert.equal(expected.status, 0, expected.stderr);
      assert.equal(await reportText(), expected.stdout);
      // Clear Data forgets them, in the browser's storage too.
      await page.click("#clear-data");
      assert.equal(await page.evaluate(() => localStorage.getItem("tarnwick.control-data.two-task")), null);
      assert.equal(await page.evaluate(() => document.activeElement.id), "mean_a");
    });

    // A block copied from a spreadsheet, pasted where the caret is, as the clipboard hands it over.
    const pasteInto = async (id, text) => {
      await page.focus("#" + id);
      await page.$eval("#" + id, (e, t) => {
        const data = new DataTransfer();
        data.setData("text/plain", t);
        e.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
      }, text);
    };
    // The titles of the charts in the viewer (each in its own shadow tree, out of the report's text).
    const charts = () => page.$$eval("#report .chart", (all) => all.map((e) => e.shadowRoot.querySelector("svg title").textContent));
    const gridValues = () => page.$$eval("#grid input", (cells) => cells.map((c) => c.value));

    await check("a battery typed and pasted into the grid and the matrix gives tarnwick-cli battery's report", async () => {
      await page.reload();
      await open();
      await page.select("#method", "battery");
      assert.equal(await page.$eval("#grid-field-2", (e) => e.value), "5"); // the cut-off's default
      await typeInto("grid-field-1", "3");
      await page.keyboard.press("Tab"); // the rows follow the count when its editing ends
      assert.equal((await gridValues()).length, 12);
      for (const [c, text] of ["Memory", "50", "10", "38"].entries()) await typeInto("grid-r0-c" + c, text);
      // Two rows from a spreadsheet, with a decimal comma and the copy's line end.
      await pasteInto("grid-r1-c0", "Naming\t100\t15\t81\r\nFluency\t20\t5\t17,5\r\n");
      assert.deepEqual(await gridValues(), ["Memory", "50", "10", "38", "Naming", "100", "15", "81", "Fluency", "20", "5", "17.5"]);
      await typeInto("matrix-r1-c0", "0.6");
      assert.equal(await page.$eval("#matrix-r0-c1", (e) => e.value), "0.6"); // mirrored
      await pasteInto("matrix-r2-c0", "0.45\t0.5");
      await computeWith(() => page.keyboard.press("Enter"));
      fs.writeFileSync(path.join(outDir, "T.csv"), "name,mean,sd,score\nMemory,50,10,38\nNaming,100,15,81\nFluency,20,5,17.5\n");
      fs.writeFileSync(path.join(outDir, "R.csv"), "1\n0.6,1\n0.45,0.5,1\n");
      try {
        const expected = cliRun("battery", [["--tests", path.join(outDir, "T.csv")], ["--correlations", path.join(outDir, "R.csv")]]);
        assert.equal(expected.status, 0, expected.stderr);
        assert.equal(await reportText(), expected.stdout);
      } finally {
        fs.rmSync(path.join(outDir, "T.csv"), { force: true });
        fs.rmSync(path.join(outDir, "R.csv"), { force: true });
      }
      // Its profile below the report, in the viewer and on paper.
      assert.deepEqual(await charts(), ["Profile of the patient's z scores"]);
      await page.emulateMediaType("print");
      assert.equal(await page.$eval("#report .chart", (e) => getComputedStyle(e).display), "block");
      await page.emulateMediaType(null);
      await page.$eval("#report .chart", (e) => e.scrollIntoView());
      await page.screenshot({ path: path.join(outDir, "page-battery-1024x768.png") });
      await page.setViewport({ width: 800, height: 600 }); // puppeteer's default size
      await page.screenshot({ path: path.join(outDir, "page-battery-default.png") });
      await page.setViewport({ width: 1024, height: 768 });
    });

    await check("a refused paste says why and changes nothing; a refused grid cell takes the focus", async () => {
      const before = await gridValues();
      await pasteInto("grid-r0-c1", "1,234");
      assert.ok((await message()).startsWith("The pasted text cannot go into the grid:\n\nMean of Test 1: "), await message());
      assert.deepEqual(await gridValues(), before);
      await pasteInto("matrix-r1-c0", "0.6\t0.9");
      assert.equal(await message(), "The pasted block puts 0.9 on the diagonal (row 2, column 2 (Naming, Naming)), which is fixed at 1.");
      assert.equal(await page.$eval("#matrix-r1-c0", (e) => e.value), "0.6");
      await typeInto("grid-r1-c2", "0");
      await computeWith(() => page.click("#compute"));
      assert.equal(await message(), "INPUT ERROR\n(  SD of Test 2 (Naming):  0  )\nStandard deviations must have a positive value.");
      assert.equal(await page.evaluate(() => document.activeElement.id), "grid-r1-c2");
      await typeInto("matrix-r2-c1", "");
      await typeInto("grid-r1-c2", "15");
      await computeWith(() => page.click("#compute"));
      assert.equal(await message(), "The correlation in row 3, column 2 (Fluency, Naming) has not been entered.");
      assert.equal(await page.evaluate(() => document.activeElement.id), "matrix-r2-c1");
    });

    await check("a covariate case from pasted grid rows gives tarnwick-cli's report; a row stays with its role", async () => {
      // A new page: its draws start at the fixed seeds, as each run of tarnwick-cli's do.
      await page.reload();
      await open();
      await page.select("#method", "covariate");
      await typeInto("grid-field-1", "28");
      await typeInto("grid-field-3", "1");
      await page.keyboard.press("Tab");
      await pasteInto("grid-r0-c0", "Memory\t100\t15\t70\nAge\t50\t10\t45\n");
      // Two tasks and back: the task's and the covariate's rows come back where they were.
      await typeInto("grid-field-2", "2");
      await page.keyboard.press("Tab");
      assert.deepEqual((await gridValues()).slice(0, 4), ["Memory", "100", "15", "70"]);
      assert.deepEqual((await gridValues()).slice(8), ["Age", "50", "10", "45"]);
      await typeInto("grid-field-2", "1");
      await page.keyboard.press("Tab");
      assert.deepEqual(await gridValues(), ["Memory", "100", "15", "70", "Age", "50", "10", "45"]);
      await typeInto("matrix-r1-c0", "0.5");
      await computeWith(() => page.keyboard.press("Enter"));
      const expected = cliRun("covariates", [["--n", "28"], ["--task", "100,15,70"], ["--covariate", "50,10,45"],
                                             ["--correlations", "0.5"], ["--names", "Memory,Age"]]);
      assert.equal(expected.status, 0, expected.stderr);
      assert.equal(await reportText(), expected.stdout);
    });

    await check("a grid method's control data come back after a reload, without the patient's values", async () => {
      await page.reload();
      await open();
      await page.select("#method", "covariate");
      assert.equal(await page.$eval("#grid-field-1", (e) => e.value), "28");
      assert.deepEqual(await gridValues(), ["Memory", "100", "15", "", "Age", "50", "10", ""]);
      assert.equal(await page.$eval("#matrix-r1-c0", (e) => e.value), "0.5");
      // Clear Data asks before it erases them, and then forgets them in the browser's storage too.
      const asked = new Promise((resolve) => page.once("dialog", async (dialog) => { resolve(dialog.message()); await dialog.accept(); }));
      await page.click("#clear-data");
      assert.equal(await asked, "Clear Data erases 2 rows of the grid and 1 correlation with the fields and the notes, " +
                   "and the control data kept for the next start. Clear all the data?");
      assert.deepEqual(await gridValues(), Array(8).fill(""));
      assert.equal(await page.$eval("#grid-field-1", (e) => e.value), "");
      assert.equal(await page.evaluate(() => localStorage.getItem("tarnwick.control-data.covariate")), null);
    });

    await check("a power case gives tarnwick-cli's report with its power curve below it", async () => {
      const methods = JSON.parse(execFileSync(cli, ["methods", "--json"], { encoding: "utf8" }));
      const method = methods.find((m) => m.name === "power-deficit");
      const values = { mean: "100", sd: "15", expected_score: "70", n: "20" };
      await page.select("#method", "power-deficit");
      for (const [key, text] of Object.entries(values)) await typeInto(key, text);
      await computeWith(() => page.keyboard.press("Enter"));
      const expected = cliRun(method.command, Object.entries(values).map(([key, text]) => [method.inputs.find((i) => i.key === key).option, text]));
      assert.equal(expected.status, 0, expected.stderr);
      assert.equal(await reportText(), expected.stdout);
      const titles = await charts();
      assert.equal(titles.length, 1);
      assert.ok(titles[0].startsWith("Power of the classical single-case t-test"), titles[0]);
      await page.$eval("#report .chart", (e) => e.scrollIntoView());
      await page.screenshot({ path: path.join(outDir, "page-power-1024x768.png") });
    });

    await check("a power case of the tests allowing for covariates, entered in the grid, gives tarnwick-cli's report and curve", async () => {
      await page.select("#method", "power-covariates");
      for (const [k, text] of [[1, "20"], [2, "1"], [3, "1"], [6, "2000"]]) await typeInto("grid-field-" + k, text);
      await page.keyboard.press("Tab");
      await pasteInto("grid-r0-c0", "Memory\t50\t10\t38\nAge\t60\t8\t71");
      await typeInto("matrix-r1-c0", "0.3");
      const before = (await reportText()).length;
      await computeWith(() => page.click("#compute"));
      const expected = cliRun("power-covariates", [["--n", "20"], ["--task", "50,10,38"], ["--covariate", "60,8,71"],
                                                   ["--correlations", "0.3"], ["--names", "Memory,Age"], ["--simulations", "2000"]]);
      assert.equal(expected.status, 0, expected.stderr);
      // After the rule line that follows the report before it.
      assert.equal((await reportText()).slice(before), "_".repeat(83) + "\n" + expected.stdout);
      assert.equal((await charts()).length, 2);
    });

    await check("no request left the page, and the page's policy was never breached", async () => {
      const own = (url) => url === pageUrl || url.startsWith("blob:") || url.startsWith("data:");
      assert.deepEqual(requests.filter((url) => !own(url)), []);
      assert.deepEqual(violations, []);
      console.log("     requests: " + requests.length + " (the page itself and its in-memory worker), network: 0");
    });

    await check("the page's policy refuses a request that a script would make", async () => {
      const outcome = await page.evaluate(() => fetch("https://example.invalid/").then(() => "sent", () => "refused"));
      assert.equal(outcome, "refused");
      for (let i = 0; i < 100 && !violations.length; i++) await new Promise((r) => setTimeout(r, 50));
      assert.ok(violations.some((text) => /connect-src/.test(text)), violations.join("\n"));
    });

    // The same computation natively: tarnwick-cli's whole run, process start included.
    const start = process.hrtime.bigint();
    cliRun("", [["--mean", "100"], ["--sd", "15"], ["--n", "20"], ["--score", "70"]]);
    const nativeMs = Number(process.hrtime.bigint() - start) / 1e6;
    console.log("== one 100000-draw computation in extended precision: " + extendedMs.toFixed(0) + " ms in Chromium from file://");
    console.log("== one 100000-draw computation: " + pageMs.toFixed(0) + " ms in Chromium from file:// (worker, one thread; " +
                againMs.toFixed(0) + " ms the next), " +
                nativeMs.toFixed(0) + " ms tarnwick-cli natively (whole process)");
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  if (failures) {
    console.log(failures + " check(s) failed");
    process.exit(1);
  }
  console.log("all checks passed");
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
