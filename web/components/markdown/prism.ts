import Prism from "prismjs";

// Code is coloured block by block on request; the library must not scan the page on its own.
Prism.manual = true;

export default Prism;
