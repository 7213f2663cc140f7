// The account window: the profile picture, name, studio and phone, the password, and signing out
// here or on every other computer.
import { ask, h, say } from "../dom.js";
import { api } from "../api.js";
import { store } from "../store.js";
import { checkForm } from "../account.js";
import { field, openDialog, section } from "./dialog_frame.js";
import { initials, middleSquare } from "./album_forms.js";

// The picture the service keeps: the centred square of the chosen one, at most 512 pixels, as JPEG.
async function squarePicture(file) {
  const bitmap = await createImageBitmap(file).catch(() => null);
  if (!bitmap) throw new Error("That file isn't a picture Tessavine can read. Try a JPEG or PNG.");
  const sq = middleSquare(bitmap.width, bitmap.height);
  const c = document.createElement("canvas");
  c.width = c.height = sq.size;
  const g = c.getContext("2d");
  g.fillStyle = "#fff";
  g.fillRect(0, 0, sq.size, sq.size);
  g.drawImage(bitmap, sq.x, sq.y, sq.side, sq.side, 0, 0, sq.size, sq.size);
  bitmap.close?.();
  return new Promise((resolve) => c.toBlob(resolve, "image/jpeg", 0.9));
}

// The account's picture or its initials, as the header and this window show it.
export function avatar(app, cls = "avatar") {
  const name = app?.account?.name ?? "";
  if (app?.picture > 0) return h(`span.${cls}`, {}, h("img", { src: api.picture(app.picture), alt: "" }));
  return h(`span.${cls}.letters`, {}, initials(name));
}

export function openAccount() {
  const d = openDialog({ cls: "account", title: "Account" });
  if (!d) return;
  const app = () => store.get().app ?? {};
  const problems = { profile: "", password: "" };
  const form = (name) => Object.fromEntries(new FormData(d.box.querySelector(`form[data-form="${name}"]`)).entries());
  const setApp = (members) => store.set({ app: { ...app(), ...members } });

  const choosePicture = async (e) => {
    const file = e.target.files?.[0];
    e.target.value = "";
    if (!file) return;
    try {
      const blob = await squarePicture(file);
      const answer = await api.setPicture(blob);
      setApp({ picture: answer?.picture ?? 0 });
    } catch (err) {
      say(err.message);
    }
    draw();
  };
  const removePicture = async () => {
    try {
      const answer = await api.removePicture();
      setApp({ picture: answer?.picture ?? 0 });
    } catch (err) {
      say(err.message);
    }
    draw();
  };
  const saveProfile = async (e) => {
    e.preventDefault();
    const f = form("profile");
    try {
      const account = await api.setProfile({ name: f.name, studio: f.studio, phone: f.phone });
      problems.profile = "";
      setApp({ account });
      say("Your profile is saved.");
    } catch (err) {
      problems.profile = err.message;
    }
    draw();
  };
  const changePassword = async (e) => {
    e.preventDefault();
    const f = form("password");
    problems.password = (f.password ? "" : "Please fill in your current password.") || checkForm({ password: f.newPassword, again: f.again }, ["password", "again"]);
    if (!problems.password) {
      try {
        const account = await api.setPassword(f.password, f.newPassword);
        if (account?.id) setApp({ account });
        say("Your password is changed. Other computers need the new one to sign in.");
        return draw();
      } catch (err) {
        problems.password = err.message;
      }
    }
    draw();
    d.box.querySelector('form[data-form="password"] input[name="password"]')?.focus();
  };
  const signOutOthers = async () => {
    const yes = await ask({
      title: "Sign out on other computers?",
      message: "Every other computer signed in to your account is signed out. This one stays signed in.",
      actions: [{ label: "Sign them out", value: true }],
    });
    if (!yes) return;
    try {
      const account = await api.logOutEverywhere();
      if (account?.id) setApp({ account });
      say("Your account is signed out on every other computer.");
    } catch (err) {
      say(err.message);
    }
  };
  const signOut = async () => {
    // The album is written first: nothing waits for the next auto-save.
    await api.saveNow().catch(() => {});
    try {
      await api.logOut();
    } catch (err) {
      return say(err.message);
    }
    d.close();
    try {
      store.set({ app: await api.app() });
    } catch {
      setApp({ account: null });
    }
  };

  function draw() {
    const a = app();
    const acc = a.account ?? {};
    const input = (name, props = {}) => h("input", { name, value: acc[name] ?? "", ...props });
    const secret = (name, autocomplete) => h("input", { type: "password", name, autocomplete });
    d.box.replaceChildren(
      h("h2", {}, "Account"),
      h(
        "div.who-line",
        {},
        avatar(a, "avatar.big"),
        h("div.grow", {}, h("div.name", {}, acc.name || ""), h("div.quiet", {}, acc.email || ""), a.offline ? h("div.quiet", {}, "Offline: changes wait for the connection.") : null),
        h(
          "div.picture-buttons",
          {},
          h("label.button.quiet.small", { title: "A JPEG or PNG; its middle square is used" }, "Choose picture…", h("input", { type: "file", name: "picture", accept: "image/jpeg,image/png", hidden: true, onchange: choosePicture })),
          a.picture > 0 ? h("button.quiet.small", { type: "button", onclick: removePicture }, "Remove") : null,
        ),
      ),
      h(
        "div.settings-columns",
        {},
        section(
          "Profile",
          h(
            "form",
            { "data-form": "profile", onsubmit: saveProfile },
            field("Name", input("name", { autocomplete: "name" })),
            field("Studio", input("studio", { autocomplete: "organization" })),
            field("Phone", input("phone", { autocomplete: "tel" })),
            h("p.problem", { role: "alert" }, problems.profile),
            h("button.quiet", { type: "submit" }, "Save profile"),
          ),
        ),
        section(
          "Password",
          h(
            "form",
            { "data-form": "password", onsubmit: changePassword },
            field("Current password", secret("password", "current-password")),
            field("New password", secret("newPassword", "new-password")),
            field("New password again", secret("again", "new-password")),
            h("p.problem", { role: "alert" }, problems.password),
            h("button.quiet", { type: "submit" }, "Change password"),
          ),
        ),
      ),
      h(
        "div.actions",
        {},
        h("button.quiet", { type: "button", onclick: signOutOthers, title: "Signs your account out everywhere but here" }, "Sign out on other computers"),
        h("div.grow"),
        h("button.quiet", { type: "button", onclick: signOut }, "Sign out"),
        h("button.primary", { type: "button", onclick: d.close }, "Done"),
      ),
    );
  }
  draw();
}
