// The photographer's orders with the online studio: each with its state, and paying, reviewing
// the design, downloading the finished files, approving and asking for changes. Pages of the
// online studio open in the system's browser. While offline the list kept on this computer shows,
// without its actions.
import { h, say } from "../dom.js";
import { api } from "../api.js";

const orderName = (o) => o.name || o.albumName || o.code || o.id;

export function ordersDialog() {
  const problem = h("p.problem", { role: "alert" });
  const list = h("ul.orders-list", { "aria-label": "Orders" });
  const close = () => {
    back.remove();
    document.removeEventListener("keydown", onKey, true);
  };
  const onKey = (e) => {
    if (e.key === "Escape") {
      e.stopPropagation();
      close();
    }
  };
  // One action at a time; its error stays in the dialog.
  const run = async (work, reload = false) => {
    problem.textContent = "";
    try {
      await work();
      if (reload) await load();
    } catch (err) {
      problem.textContent = err.message;
    }
  };
  const button = (label, work, reload) => h("button.quiet.small", { type: "button", onclick: () => run(work, reload) }, label);

  function changesForm(o, row) {
    const note = h("textarea", { name: "note", rows: 3, maxLength: 2000, "aria-label": `Changes for ${orderName(o)}` });
    const form = h(
      "form.order-changes",
      {
        onsubmit: (e) => {
          e.preventDefault();
          run(async () => {
            await api.askOrderChanges(o.id, note.value.trim());
            say(`Your changes for “${orderName(o)}” are sent.`);
          }, true);
        },
      },
      note,
      h("button.primary.small", { type: "submit" }, "Send the changes"),
    );
    row.append(form);
    note.focus();
  }

  function rowOf(o) {
    const row = h(
      "li.order",
      { "data-id": o.id },
      h("div.order-line", {}, h("strong", {}, orderName(o)), o.code ? h("span.code", {}, ` (order ${o.code})`) : null, h("span.order-status", {}, ` · ${o.status || "placed"}`), o.offline ? h("span.offline", {}, " · offline") : null),
    );
    if (!o.offline && o.id) {
      row.append(
        h(
          "div.order-actions",
          {},
          button("Pay", () => api.payOrder(o.id)),
          button("Review the design", () => api.reviewOrder(o.id)),
          button("Download files", () => api.orderFiles(o.id)),
          button("Approve", async () => {
            await api.approveOrder(o.id);
            say(`“${orderName(o)}” is approved.`);
          }, true),
          h("button.quiet.small", { type: "button", onclick: () => row.querySelector("form") || changesForm(o, row) }, "Ask for changes…"),
        ),
      );
    }
    return row;
  }

  async function load() {
    const orders = (await api.myOrders()) ?? [];
    list.replaceChildren(...(orders.length ? orders.map(rowOf) : [h("li.empty", {}, "No orders yet.")]));
  }

  const form = h(
    "div.dialog.orders",
    { role: "dialog", "aria-label": "Your orders" },
    h("h2", {}, "Your orders"),
    list,
    problem,
    h("div.actions", {}, h("button.quiet", { type: "button", onclick: close }, "Close")),
  );
  const back = h("div.dialog-back", {}, form);
  document.addEventListener("keydown", onKey, true);
  document.body.append(back);
  run(load);
  return { close };
}
