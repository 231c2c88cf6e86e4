// How many times longer than an idle machine needs the tests wait: MARROWDESK_TEST_TIME_SCALE (a
// positive number, 3 when unset), the setting the backend and window tests read too, so that
// deadlines hold while other builds and tests keep the machine busy.
export const timeScale = (() => {
  const value = Number(process.env.MARROWDESK_TEST_TIME_SCALE);
  return Number.isFinite(value) && value > 0 ? value : 3;
})();

// A deadline (milliseconds) for this machine.
export const scaled = (ms: number): number => Math.round(ms * timeScale);
