export { listSearch, useListSearch } from "./list-search";
export { searchTextOf } from "./search-text";
export type { SearchTexts } from "./list-search";
