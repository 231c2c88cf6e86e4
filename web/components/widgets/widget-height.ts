// The frame height for a size the widget reported; undefined when the report is not a height.

export const MIN_WIDGET_HEIGHT = 50;
export const MAX_WIDGET_HEIGHT = 2000;
// A development server's page reports its body margins too.
const DEV_SERVER_MARGIN = 16;

export function widgetHeight(reported: unknown, devServer: boolean): number | undefined {
  if (typeof reported !== "number" || !Number.isFinite(reported) || reported <= 0) return undefined;
  const height = devServer ? Math.max(reported - DEV_SERVER_MARGIN, MIN_WIDGET_HEIGHT) : reported;
  return Math.min(MAX_WIDGET_HEIGHT, Math.max(MIN_WIDGET_HEIGHT, height));
}
