// The desktop window: full screen through the shell, else the page's own.
import { api } from "./api.js";

export async function toggleFullscreen() {
  try {
    await api.fullscreen();
  } catch {
    try {
      if (document.fullscreenElement) await document.exitFullscreen();
      else await document.documentElement.requestFullscreen();
    } catch {
      // Neither the shell nor the page can: nothing changes.
    }
  }
}
