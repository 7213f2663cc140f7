// Which screen the state asks for: the first rule that holds. Null while nothing can be shown yet.
export function chooseScreen(s) {
  if (!s.app) return null;
  if (!s.app.onboarded) return "onboarding";
  if (!s.app.account) return "signin";
  if (!s.started) return null;
  const scan = s.scan || {};
  if (scan.running || scan.error || s.launching) return "reading";
  if (!s.photos || s.photos.length === 0) return "library";
  if (s.reviewOpen && s.album) return "review";
  return "editor";
}
