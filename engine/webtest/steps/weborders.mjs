// The orders with the online studio, from the library: a design order priced from the studio's
// list and placed through the real route, its photos followed until they are all up, then the
// orders view: paying, reviewing the design, downloading the files, approving and asking for
// changes. The service talks to web_serve's own stand-in of the online studio, switched on for
// these steps only; pages it would open in the browser are read back from /test/opened.
const online = (page, on) => page.evaluate((o) => fetch("/test/online", { method: "POST", body: JSON.stringify({ on: o }) }), on);
const opened = (page) => page.evaluate(async () => (await fetch("/test/opened")).json());

export default async ({ page, step, shots, waitForScreen, waitForAnswer, assert }) => {
  await step("a design order is priced, placed and its photos followed until they are all up", async () => {
    await online(page, true);
    await page.getByRole("button", { name: "Albums" }).click();
    await waitForScreen(page, "library");
    const [album] = await page.evaluate(async () => (await fetch("/api/projects")).json());
    await page.locator(`.library .book[data-id="${album.id}"]`).getByRole("button", { name: `Actions for ${album.name}`, exact: true }).click();
    await page.getByRole("menu").getByRole("menuitem", { name: "Have our designers design it…", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Have our designers design it" });
    await dialog.locator('input[name="spreads"]').fill("13");
    await dialog.locator(".price", { hasText: "13 spreads: 156" }).waitFor();
    await dialog.locator('input[name="spreads"]').fill("4");
    await dialog.locator(".price", { hasText: "4 spreads: 150" }).waitFor();
    await shots(page, "orders-priced");
    const placed = page.waitForResponse((r) => r.url().endsWith("/api/orders") && r.request().method() === "POST");
    await dialog.getByRole("button", { name: "Send the order" }).click();
    const answer = await placed;
    assert.equal(answer.status(), 202);
    const { code } = await answer.json();
    await dialog.waitFor({ state: "detached" });
    await page.getByText(`(order ${code})`, { exact: false }).waitFor({ timeout: 60000 });
    const progress = await page.evaluate(async () => (await fetch("/api/send-for-design")).json());
    assert.equal(progress.error, "");
    assert.ok(progress.total >= 12 && progress.done === progress.total, JSON.stringify(progress));
  });

  await step("the orders view pays, reviews, downloads, approves and asks for changes", async () => {
    await page.getByRole("button", { name: "Orders", exact: true }).click();
    const view = page.getByRole("dialog", { name: "Your orders" });
    const row = view.locator(".order").first();
    await row.locator(".order-status", { hasText: "review" }).waitFor();
    const id = await row.getAttribute("data-id");
    await shots(page, "orders-view");
    const before = (await opened(page)).length;
    for (const label of ["Pay", "Review the design", "Download files"]) await row.getByRole("button", { name: label }).click();
    await waitForAnswer(page, async (n) => (await (await fetch("/test/opened")).json()).length >= n + 3, before);
    const pages = (await opened(page)).slice(before);
    assert.deepEqual(pages.slice(0, 2), [`https://studio.example/pay/${id}`, `https://studio.example/review/${id}`]);
    assert.match(pages[2], new RegExp(`^https://127\\.0\\.0\\.1:\\d+/v1/files/${id}\\.zip$`));

    await row.getByRole("button", { name: "Ask for changes…" }).click();
    await row.locator('textarea[name="note"]').fill("A warmer cover, please.");
    await row.getByRole("button", { name: "Send the changes" }).click();
    await view.locator(".order").first().locator(".order-status", { hasText: "changes" }).waitFor();
    await view.locator(".order").first().getByRole("button", { name: "Approve" }).click();
    await view.locator(".order").first().locator(".order-status", { hasText: "approved" }).waitFor();
    assert.equal(await view.locator(".problem").textContent(), "");
    await view.getByRole("button", { name: "Close" }).click();
    await view.waitFor({ state: "detached" });
  });

  await step("without the online studio the order list is empty and the album opens again", async () => {
    await online(page, false);
    await page.getByRole("button", { name: "Orders", exact: true }).click();
    const view = page.getByRole("dialog", { name: "Your orders" });
    await view.getByText("No orders yet.").waitFor();
    await view.getByRole("button", { name: "Close" }).click();
    await page.locator(".library .book .stand").first().click();
    await waitForScreen(page, "editor", 60000);
    await page.waitForSelector(".stage .spread");
  });
};
