export declare const STRICT_POLICY_DIRECTIVES: Record<string, string[]>;
export declare function strictPolicyText(): string;
export declare function strictPolicySwitchScript(): string;
