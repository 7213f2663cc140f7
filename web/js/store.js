// The page's one state object. It changes only by merging members into it; every subscriber then
// sees the whole state, in the order it subscribed.

export function createStore(initial = {}) {
  let state = { ...initial };
  const subscribers = [];
  return {
    get: () => state,
    set(members) {
      state = { ...state, ...members };
      for (const fn of [...subscribers]) {
        try {
          fn(state);
        } catch (err) {
          // One broken piece of the page must not stop the others from following the state.
          console.error(err);
        }
      }
    },
    subscribe(fn) {
      subscribers.push(fn);
      return () => {
        const at = subscribers.indexOf(fn);
        if (at >= 0) subscribers.splice(at, 1);
      };
    },
  };
}

export const store = createStore();
