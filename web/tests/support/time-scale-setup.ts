// Waits of the testing library (findBy…, waitFor) without a deadline of their own get a scaled one.
import { configure } from "@testing-library/dom";
import { scaled } from "./time-scale";

configure({ asyncUtilTimeout: scaled(3000) });
