// Opens a gallery's index page in headless Chromium, clicks the middle of one area of the
// image map (the nth, default the 5th) where a user would, and checks that the browser went to
// the page that area links. Prints the page reached; exits 1 when it is not the area's page.
//
//   NODE_PATH=/path/to/node_modules node bench/gallery_click.js web/thumb.html [n] [shot.png]
//
// Needs puppeteer-core (npm) and Debian's chromium.
const puppeteer = require('puppeteer-core');
const path = require('path');

(async () => {
  const index = path.resolve(process.argv[2]);
  const n = parseInt(process.argv[3] || '5', 10);
  const shot = process.argv[4];
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: 'new',
    args: ['--no-sandbox', '--disable-gpu', '--allow-file-access-from-files'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 900 });
    await page.goto('file://' + index, { waitUntil: 'load' });
    // The area's rectangle on the screen: its coordinates over the picture that uses its map.
    const target = await page.evaluate((n) => {
      const areas = Array.from(document.querySelectorAll('area'));
      const area = areas[Math.min(n, areas.length - 1)];
      const map = area.closest('map');
      const img = document.querySelector('img[usemap="#' + map.name + '"]');
      img.scrollIntoView({ block: 'center' });
      const box = img.getBoundingClientRect();
      const [x1, y1, x2, y2] = area.coords.split(',').map(Number);
      return { x: box.left + (x1 + x2) / 2, y: box.top + (y1 + y2) / 2, href: area.href, count: areas.length };
    }, n);
    await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.mouse.click(target.x, target.y)]);
    const reached = page.url();
    console.log(`areas: ${target.count}; clicked (${Math.round(target.x)}, ${Math.round(target.y)}); ` +
                `area links ${target.href}; browser shows ${reached}`);
    if (shot) await page.screenshot({ path: shot });
    process.exit(reached === target.href ? 0 : 1);
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(2);
});
