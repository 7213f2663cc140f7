// Log in, create an account, confirm the e-mail address with its code, or reset a password.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { checkForm, logInFields, signUpFields, codeFields, resetFields } from "../account.js";
import { store } from "../store.js";
import { preferences } from "../preferences.js";

export function signInScreen() {
  const root = h("div.screen.signin");
  const form = { email: "", password: "", again: "", name: "", studio: "", phone: "", code: "", country: localCountry() };
  let mode = preferences.read("signedInBefore", false) ? "login" : "signup";
  let problem = "";
  // A reset code the service answered with: this computer sends no e-mail, so it is shown here.
  let shownCode = "";

  const field = (key, label, type = "text", auto = "") =>
    h(
      "label.field",
      {},
      h("span", {}, label),
      h("input", {
        name: key,
        type,
        value: form[key],
        autocomplete: auto || "off",
        oninput: (e) => (form[key] = e.target.value),
      }),
    );

  // The phone number is read with the country's calling code.
  const countryField = () =>
    h(
      "label.field.narrow",
      {},
      h("span", {}, "Country"),
      h(
        "select",
        { name: "country", onchange: (e) => (form.country = e.target.value) },
        countries.map(([code, name]) => h("option", { value: code, selected: code === form.country }, name)),
      ),
    );

  const signedIn = async (answer) => {
    if (answer && answer.verify) {
      mode = "code";
      problem = "";
      return draw();
    }
    const app = await api.app();
    if (app.account) preferences.write("signedInBefore", true);
    store.set({ app });
  };

  const send = async (fields, call) => {
    problem = checkForm(form, fields);
    if (problem) return draw();
    try {
      await signedIn(await call());
    } catch (err) {
      if (err.verify) {
        mode = "code";
        problem = err.message;
      } else {
        problem = err.message;
      }
      draw();
    }
  };

  const forms = {
    login: () => [
      h("h1", {}, "Welcome back"),
      h("p.lead", {}, "Sign in to your Tessavine account."),
      field("email", "E-mail", "email", "email"),
      field("password", "Password", "password", "current-password"),
      h("button.primary.full", { type: "submit" }, "Sign in"),
      h(
        "div.links",
        {},
        h("button.link", { type: "button", onclick: () => switchTo("signup") }, "Create an account"),
        // Named as the sign-in pause names it: "choose a new password with Forgot it?".
        h("button.link", { type: "button", onclick: () => switchTo("reset") }, "Forgot it?"),
      ),
    ],
    signup: () => [
      h("h1", {}, "Create your account"),
      h("p.lead", {}, "Your albums and settings stay on this computer."),
      h("div.row", {}, field("name", "Your name", "text", "name"), field("studio", "Studio name", "text", "organization")),
      field("email", "E-mail", "email", "email"),
      h("div.row", {}, countryField(), field("phone", "Phone", "tel", "tel")),
      h("div.row", {}, field("password", "Password", "password", "new-password"), field("again", "Password again", "password", "new-password")),
      h("button.primary.full", { type: "submit" }, "Create account"),
      h("div.links", {}, h("button.link", { type: "button", onclick: () => switchTo("login") }, "I already have an account")),
    ],
    code: () => [
      h("h1", {}, "Check your e-mail"),
      h("p.lead", {}, `Enter the 6-digit code we sent to ${form.email}.`),
      field("code", "Code", "text", "one-time-code"),
      h("button.primary.full", { type: "submit" }, "Confirm"),
      h(
        "div.links",
        {},
        h(
          "button.link",
          {
            type: "button",
            onclick: async () => {
              try {
                await api.resendCode(form.email);
                say("A new code is on its way.");
              } catch (err) {
                say(err.message);
              }
            },
          },
          "Send a new code",
        ),
        h("button.link", { type: "button", onclick: () => switchTo("login") }, "Back to sign in"),
      ),
    ],
    reset: () => [
      h("h1", {}, "Reset your password"),
      h("p.lead", {}, "Ask for a code, then choose a new password with it."),
      field("email", "E-mail", "email", "email"),
      h(
        "button.quiet.full",
        {
          type: "button",
          onclick: async () => {
            problem = checkForm(form, ["email"]);
            shownCode = "";
            if (!problem) {
              try {
                const answer = await api.askReset(form.email);
                shownCode = answer?.code ?? "";
                // An online account gets its code by e-mail; one kept on this computer gets it here.
                if (!shownCode) say("A code is on its way.");
              } catch (err) {
                problem = err.message;
              }
            }
            draw();
          },
        },
        "Send me a code",
      ),
      shownCode
        ? h(
            "p.note.shown-code",
            { role: "status" },
            "Your code is ",
            h("strong", {}, shownCode),
            ". It is shown here because this computer sends no e-mail.",
          )
        : null,
      field("code", "Code", "text", "one-time-code"),
      h("div.row", {}, field("password", "New password", "password", "new-password"), field("again", "New password again", "password", "new-password")),
      h("button.primary.full", { type: "submit" }, "Set password"),
      h("div.links", {}, h("button.link", { type: "button", onclick: () => switchTo("login") }, "Back to sign in")),
    ],
  };
  const submit = {
    login: () => send(logInFields, () => api.logIn(form.email, form.password)),
    signup: () =>
      send(signUpFields, () =>
        api.signUp({ name: form.name, studio: form.studio, email: form.email, country: form.country, phone: form.phone, password: form.password }),
      ),
    code: () => send(codeFields, () => api.verify(form.email, form.code.trim())),
    reset: () => send(resetFields, () => api.reset(form.email, form.code.trim(), form.password)),
  };
  const switchTo = (m) => {
    mode = m;
    problem = "";
    shownCode = "";
    // A password typed for one form is never carried into another (the reset form's new one
    // least of all).
    form.password = "";
    form.again = "";
    form.code = "";
    draw();
  };
  function draw() {
    const signedOut = store.get().app?.signedOut;
    root.replaceChildren(
      h(
        "form.card",
        {
          novalidate: true,
          "data-form": mode,
          onsubmit: (e) => {
            e.preventDefault();
            submit[mode]();
          },
        },
        h("div.brand", {}, "Tessavine"),
        signedOut && mode === "login" ? h("p.note", {}, signedOut) : null,
        forms[mode](),
        h("p.problem", { role: "alert" }, problem),
      ),
    );
  }
  draw();
  return { el: root };
}

const countries = [
  ["AU", "Australia"], ["AT", "Austria"], ["BE", "Belgium"], ["CA", "Canada"], ["DK", "Denmark"], ["FI", "Finland"],
  ["FR", "France"], ["DE", "Germany"], ["IE", "Ireland"], ["IT", "Italy"], ["NL", "Netherlands"], ["NZ", "New Zealand"],
  ["NO", "Norway"], ["PL", "Poland"], ["PT", "Portugal"], ["ES", "Spain"], ["SE", "Sweden"], ["CH", "Switzerland"],
  ["GB", "United Kingdom"], ["US", "United States"],
];

function localCountry() {
  const region = (navigator.language || "").split("-")[1]?.toUpperCase();
  return countries.some(([c]) => c === region) ? region : "US";
}
