// Checks of the account forms before any call: every field filled, the two passwords the same.
// Each gives the message to show, or "" when the form may be sent.

const names = {
  name: "your name",
  studio: "your studio's name",
  email: "your e-mail address",
  phone: "your phone number",
  password: "a password",
  again: "the password again",
  code: "the 6-digit code",
};

export function checkForm(form, fields) {
  for (const f of fields) {
    if (String(form[f] ?? "").trim() === "") return `Please fill in ${names[f] ?? f}.`;
  }
  if (fields.includes("again") && form.password !== form.again) return "The two passwords are not the same.";
  if (fields.includes("code") && !/^\d{6}$/.test(String(form.code).trim())) return "The code has 6 digits.";
  return "";
}

export const logInFields = ["email", "password"];
export const signUpFields = ["name", "studio", "email", "phone", "password", "again"];
export const codeFields = ["code"];
export const resetFields = ["email", "code", "password", "again"];
