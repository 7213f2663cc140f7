// The problem report of Help: the photographer's words and, when they agree, what the app was
// doing (its recent log lines and the page's latest script errors) go to the online service. A
// report that can't be sent leaves the dialog open with the words, ready to send again.
import { h, say } from "../dom.js";
import { api } from "../api.js";
import { check, field, openDialog } from "./dialog_frame.js";

export const mostErrors = 20;
export const mostErrorChars = 600;

// One script error as the report carries it: the time in ISO form, a blank and the message, cut
// to 600 characters.
export function errorLine(when, message) {
  return Array.from(`${when.toISOString()} ${message}`).slice(0, mostErrorChars).join("");
}

// The list with the line added, keeping the newest `most`.
export function keepError(list, line, most = mostErrors) {
  return [...list, line].slice(-most);
}

let errors = [];
function note(message) {
  errors = keepError(errors, errorLine(new Date(), message));
}

// Keeps the page's script errors from now on.
export function watchScriptErrors(win = window) {
  win.addEventListener("error", (e) => note(e.message || String(e.error ?? "error")));
  win.addEventListener("unhandledrejection", (e) => note(e.reason?.message ?? String(e.reason)));
}

export function openProblemReport() {
  const d = openDialog({ cls: "problem-report", title: "Report a problem" });
  if (!d) return;
  const text = h("textarea", { name: "text", rows: 6, maxLength: 4000, placeholder: "What happened, and what were you doing just before?" });
  const withSteps = h("input", { type: "checkbox", name: "withSteps", checked: true });
  const problem = h("p.problem", { role: "alert" });
  const sendButton = h("button.primary", { type: "button", onclick: send }, "Send report");
  async function send() {
    problem.textContent = "";
    sendButton.disabled = true;
    try {
      await api.reportProblem({ text: text.value, withSteps: withSteps.checked, screens: withSteps.checked ? errors.join("\n") : "" });
      d.close();
      say("Thanks: your report was sent.");
    } catch (err) {
      // The words stay in the dialog so the report can go again.
      problem.textContent = err.message;
      sendButton.disabled = false;
    }
  }
  d.box.replaceChildren(
    h("h2", {}, "Report a problem"),
    field("What happened", text),
    h("label.check", {}, withSteps, h("span", {}, "Include what the app was doing (recent activity and errors). Your photos are never included.")),
    problem,
    h("div.actions", {}, h("button.quiet", { type: "button", onclick: d.close }, "Cancel"), sendButton),
  );
  text.focus();
}
