// A form of 500 lines added to the page and removed again, 20 times, each time after two frames.
// WebKitGTK keeps every form that was in the page until the page goes, with all it holds:
//   soak_bench --only=script --script=bench/shell/scripts/forms-added-and-removed.js --minutes=3
// grows the web process by about 180 KB a form; with `form.replaceChildren()` after the removal
// (what the page's forms do) or with a div instead of the form, it stays flat.
const done = arguments[arguments.length - 1];
const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
(async () => {
  for (let i = 0; i < 20; ++i) {
    const layer = document.createElement("div");
    layer.className = "fixed inset-0 z-50 overflow-hidden bg-black/80";
    const form = document.createElement("form");
    for (let line = 0; line < 500; ++line) {
      const row = document.createElement("div");
      row.textContent = `Cliente ${line} (11) 91234-0000`;
      form.append(row);
    }
    layer.append(form);
    document.body.append(layer);
    await frame();
    await frame();
    layer.remove();
    await frame();
  }
})().then(
  () => done(null),
  (error) => done(String(error)),
);
