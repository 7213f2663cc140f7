// The client page's calls: to the proof routes on this computer, or to the online service's
// client calls for a client link; both answer every call with the proof.

export class CallError extends Error {
  constructor(message, status) {
    super(message);
    this.status = status;
  }
}

export async function call(base, method, path = "", body) {
  let answer;
  try {
    answer = await fetch(base + path, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  } catch {
    throw new CallError("No internet connection. Check it and try again.", 0);
  }
  const text = await answer.text();
  let data;
  try {
    data = JSON.parse(text);
  } catch {
    data = undefined;
  }
  if (!answer.ok) {
    const said = typeof data?.error === "string" && data.error !== "" ? data.error : `Something went wrong (${answer.status}).`;
    throw new CallError(said, answer.status);
  }
  return data;
}

// Whether loading again may go better: a lost connection or a fault of the server.
export const worthRetrying = (err) => err?.status === 0 || err?.status >= 500;

// The album changed under the page: the page starts again from the cover.
export const updatedMeanwhile = (err) => err?.status === 409 && /just been updated/i.test(err.message ?? "");
