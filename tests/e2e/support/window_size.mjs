// Sets the studio's window to a size and waits until the page has that size.
import { waitFor } from './webdriver.mjs';

export async function useWindowSize(studio, { width, height }) {
  await studio.request('POST', `/session/${studio.session}/window/rect`, { width, height });
  await waitFor(() => studio.script('return innerWidth === arguments[0] && innerHeight === arguments[1]', [width, height]),
    { what: `a window of ${width}x${height}` });
}
