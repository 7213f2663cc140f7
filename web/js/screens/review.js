// The review: sending the album to the client, sharing the client's page, and the board where
// the client's notes stand beside their page in review mode, to be ticked off as they are done.
import { escapeCloses, h, put, say } from "../dom.js";
import { store } from "../store.js";
import { api, request } from "../api.js";
import { preparing } from "../proof/facts.js";

const channels = [
  { channel: "whatsapp", label: "WhatsApp" },
  { channel: "email", label: "Email" },
  { channel: "facebook", label: "Facebook" },
  { channel: "x", label: "X" },
];

const enc = encodeURIComponent;
const proofCalls = {
  send: () => request("POST", "/api/proof/send"),
  noteDone: (id, done) => request("POST", `/api/proof/notes/${enc(id)}/done`, { done }),
  share: (channel) => request("POST", "/api/proof/share", { channel, album: "" }),
  clientEmail: (email) => request("POST", "/api/proof/client-email", { email }),
  openLink: () => request("POST", "/api/proof/open-link"),
  openHere: () => request("POST", "/api/open-in-browser", { path: "/proof" }),
};

// The share dialog of the client's page online.
function shareDialog(link) {
  const close = () => (stop(), back.remove());
  const email = h("input", { type: "email", name: "client-email", placeholder: "client@example.com", autocomplete: "off" });
  const problem = h("p.problem");
  const act = (work) => async () => {
    problem.textContent = "";
    try {
      await work();
    } catch (err) {
      problem.textContent = err.message;
    }
  };
  const back = h(
    "div.dialog-back",
    {},
    h(
      "div.dialog.share",
      { role: "dialog", "aria-label": "Share with your client" },
      h("h2", {}, "Share with your client"),
      h("p.share-link", {}, link),
      h(
        "div.row.channels",
        {},
        channels.map((c) => h("button.quiet", { type: "button", onclick: act(() => proofCalls.share(c.channel)) }, c.label)),
        h(
          "button.quiet",
          {
            type: "button",
            onclick: act(async () => {
              await navigator.clipboard.writeText(link);
              say("Link copied.");
            }),
          },
          "Copy link",
        ),
        h("button.quiet", { type: "button", onclick: act(proofCalls.openLink) }, "Preview"),
      ),
      h(
        "form.row.client-email",
        {
          onsubmit: (e) => {
            e.preventDefault();
            act(async () => {
              await proofCalls.clientEmail(email.value);
              email.value = "";
              say("Your client gets an email with the link.");
            })();
          },
        },
        h("label.field", {}, h("span", {}, "Client's email"), email),
        h("button.primary", { type: "submit" }, "Send"),
      ),
      problem,
      h("div.actions", {}, h("span"), h("button.quiet", { type: "button", onclick: close }, "Close")),
    ),
  );
  const stop = escapeCloses(back, close);
  document.body.append(back);
}

export function reviewScreen() {
  const frame = h("iframe.review-page", { title: "Your client's page", src: "/proof.html?review#spread=0" });
  const message = h("div.review-message", { role: "status" });
  const prompt = h("div.review-prompt");
  const notes = h("div.review-notes");
  const head = h("header.top");
  const root = h("div.screen.review", {}, head, message, prompt, h("div.review-board", {}, h("div.review-frame", {}, frame), notes));
  let timer = 0;
  let gone = false;
  let shownSpread = 0;
  // A send of this screen is on its way or followed: from the click, before the service says it
  // runs, until it has ended.
  let following = false;

  const show = (text, ...more) => put(message, text ? h("p", {}, text, ...more) : null);
  const refreshFrame = () => frame.contentWindow?.postMessage("refresh", location.origin);
  const read = async () => {
    const proof = await api.proof();
    if (!gone) store.set({ proof });
    return proof;
  };

  // After a send: read every 700 ms while it runs, then say how it went.
  const follow = async (linkBefore) => {
    let proof;
    try {
      proof = await read();
    } catch (err) {
      following = false;
      draw(store.get().proof);
      return show(err.message);
    }
    if (gone) return;
    const sending = proof.sending ?? {};
    if (sending.running) {
      timer = setTimeout(() => follow(linkBefore), 700);
      return;
    }
    following = false;
    draw(proof);
    refreshFrame();
    if (sending.error) return show(sending.error);
    const result = sending.result ?? "";
    if (result === "") {
      return show("Ready to share with your client.", " ", h("button.link", { type: "button", onclick: () => proofCalls.openHere().catch((e) => say(e.message)) }, "Open your client's page"));
    }
    if (result !== linkBefore) return show("Your client's page has been updated: ", h("span.address", {}, result));
    show("");
    shareDialog(result);
  };
  const send = async () => {
    const linkBefore = store.get().proof?.clientLink ?? "";
    following = true;
    draw(store.get().proof);
    show("Preparing the album for your client…");
    try {
      await proofCalls.send();
    } catch (err) {
      following = false;
      draw(store.get().proof);
      return show(err.message);
    }
    // The client's page in the frame gives way to the round being prepared.
    refreshFrame();
    follow(linkBefore);
  };
  // A round being prepared that this screen did not start (sent before the photographer left the
  // review and came back) is followed all the same.
  const followRunning = (proof) => {
    if (following || gone || !preparing(proof)) return;
    following = true;
    show("Preparing the album for your client…");
    refreshFrame();
    follow(proof.clientLink ?? "");
  };

  // While a round is being prepared the screen says only that: no notes, no words for a client
  // who has nothing yet, no question about changes.
  const draw = (proof) => {
    const round = proof?.round;
    const busy = following || preparing(proof);
    const name = store.get().projects?.find((p) => p.id === store.get().projectId)?.name ?? proof?.albumName ?? "";
    put(
      head,
      h("button.quiet.small.back", { type: "button", onclick: () => store.set({ reviewOpen: false }) }, h("span.arrow", { "aria-hidden": "true" }, "‹"), " Back to the album"),
      h("div.brand", {}, "Tessavine"),
      h("div.album-name", {}, name),
      h("div.grow"),
      h("div.quiet.counts", {}, proof && !busy ? proof.status : ""),
      proof?.clientLink ? h("button.quiet.small", { type: "button", onclick: () => shareDialog(proof.clientLink) }, "Share") : null,
      h("button.primary.small", { type: "button", disabled: busy, onclick: send }, round ? "Send a new version" : "Send to your client"),
    );
    put(
      prompt,
      proof?.changedSinceSent && !busy
        ? h("p", {}, "You changed the album since your client last saw it. ", h("button.link", { type: "button", onclick: send }, "Update your client's page"))
        : null,
    );
    if (busy) {
      put(notes);
      return;
    }
    if (!round) {
      put(notes, h("p.quiet", {}, "Send the album to your client; their notes show here."));
      return;
    }
    const ofRound = (proof.notes ?? []).filter((n) => n.round === round.number);
    const groups = new Map();
    for (const n of ofRound) groups.set(n.spread, [...(groups.get(n.spread) ?? []), n]);
    const order = [...groups.keys()].sort((a, b) => (a < 0) - (b < 0) || a - b);
    const spreadName = (i) => (i < 0 ? "The whole album" : round.labels?.[i] || `Spread ${i + 1}`);
    put(
      notes,
      h("h2", {}, "Your client's notes"),
      ofRound.length ? null : h("p.quiet", {}, "No notes yet."),
      order.map((spread) =>
        h(
          "section.review-spread" + (spread === shownSpread ? ".on" : ""),
          {},
          h("h3", {}, h("button.link", { type: "button", onclick: () => spread >= 0 && (frame.contentWindow.location.hash = `spread=${spread}`) }, spreadName(spread))),
          h(
            "ul",
            {},
            groups.get(spread).map((n) =>
              h(
                "li.review-note" + (n.done ? ".done" : ""),
                {},
                h("label", {}, h("input", { type: "checkbox", checked: !!n.done, onchange: (e) => tick(n, e.target.checked) }), h("span.text", {}, n.text)),
                h("span.quiet.from", {}, n.from === "photographer" ? "Your note" : "Client"),
              ),
            ),
          ),
        ),
      ),
    );
  };
  const tick = async (note, done) => {
    try {
      store.set({ proof: await proofCalls.noteDone(note.id, done) });
      refreshFrame();
    } catch (err) {
      say(err.message);
      draw(store.get().proof);
    }
  };

  const heard = (e) => {
    if (e.origin !== location.origin || e.source !== frame.contentWindow) return;
    if (typeof e.data?.spread === "number") {
      shownSpread = e.data.spread;
      draw(store.get().proof);
    }
  };
  window.addEventListener("message", heard);
  let seen;
  const unsubscribe = store.subscribe((s) => {
    if (s.proof === seen) return;
    draw((seen = s.proof));
    followRunning(s.proof);
  });
  draw((seen = store.get().proof));
  if (store.get().reviewSend) {
    store.set({ reviewSend: false });
    send();
  } else {
    followRunning(store.get().proof);
    read().catch(() => {});
  }
  return {
    el: root,
    leave: () => {
      gone = true;
      clearTimeout(timer);
      unsubscribe?.();
      window.removeEventListener("message", heard);
    },
  };
}
