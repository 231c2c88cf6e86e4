import { describe, expect, it } from "vitest";
import { formFields } from "@/components/tools";
import { stopReason } from "@/components/tools/tool-form";

const [count, mood, whole] = formFields({
  type: "object",
  properties: {
    count: { type: "number", minimum: 1, maximum: 9 },
    mood: { type: "string", enum: ["calm"] },
    whole: { type: "integer" },
  },
  required: ["count", "mood", "whole"],
});

const VALID: Omit<ValidityState, "valid"> = {
  badInput: false, customError: false, patternMismatch: false, rangeOverflow: false, rangeUnderflow: false,
  stepMismatch: false, tooLong: false, tooShort: false, typeMismatch: false, valueMissing: false,
};
const control = (faults: Partial<ValidityState>, validationMessage = "") => {
  const validity = { ...VALID, ...faults } as ValidityState;
  return { validity: { ...validity, valid: Object.values(faults).every((f) => !f) }, validationMessage };
};

describe("why a field stops the call", () => {
  it.each([
    // A required number field holding "1e" or "-" has no value: the web view finds it missing and bad.
    ["text that is no number in a required field", count, { valueMissing: true, badInput: true }, "Not a number"],
    ["text that is no number", whole, { badInput: true }, "Not a number"],
    ["an empty required number", count, { valueMissing: true }, "Required: fill in this field"],
    ["no choice", mood, { valueMissing: true }, "Required: choose a value"],
    ["a number below its minimum", count, { rangeUnderflow: true }, "Must be at least 1"],
    ["a number above its maximum", count, { rangeOverflow: true }, "Must be at most 9"],
    ["a fraction in a whole-number field", whole, { stepMismatch: true }, "Must be a whole number"],
    ["a value that can be sent", count, {}, null],
    ["text the field says is no JSON itself", count, { customError: true }, null],
  ])("%s", (_what, field, faults, reason) => {
    expect(stopReason(field, control(faults))).toBe(reason);
  });
});
