export { listSearch, useListSearch } from "./list-search";
export type { SearchTexts } from "./list-search";
