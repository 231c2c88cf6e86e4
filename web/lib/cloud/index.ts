export * from "./cloud-service";
export * from "./model-gateway";
