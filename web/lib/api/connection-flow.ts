import { errorText, invoke, isDesktopShell, listen } from "@/lib/bridge/shell";
import { startWatching, stopWatching } from "@/lib/hot-reload/source-watching";
import { McpClientManager, SERVER_ENDED_TEXT } from "@/lib/mcp/client-manager";
import { PROJECT_SWITCHED_EVENT, WIDGETS_PORT_KEY } from "@/lib/stores/project-tabs";
import { removeSetting, writeSetting } from "@/lib/stores/storage";
import { httpBaseUrl, HTTP_KEY_PREFIX, STDIO_KEY_PREFIX } from "./connection-keys";

// The table of connected projects and servers and the flows that open and close them.

export interface ProjectConnection {
  mcpConnectionId: string;
  widgetsPort: number | null;
  widgetsPid: number | null;
  projectPath: string;
  widgetsPath: string | null;
}

export interface ConnectOptions {
  widgetsPort?: number;
}

export const PREFERRED_WIDGETS_PORT = 3001;
export const WIDGET_SERVER_START_WAIT_MS = 3000;
export const SERVER_START_WAIT_MS = 2000;
export const INITIALIZE_ATTEMPTS = 5;
export { SERVER_ENDED_TEXT };
// The backend's event for a stdio server that exited by itself: {connectionId, message}.
export const SERVER_ENDED_EVENT = "mcp-server-ended";
export const INITIALIZE_PARAMS = {
  protocolVersion: "2024-11-05",
  capabilities: { tools: {}, resources: {}, prompts: {} },
  clientInfo: { name: "Marrowdesk", version: "1.0.0" },
};
const NOT_DESKTOP_PROJECT = "MCP connections require the desktop app. Please run Marrowdesk as a desktop application.";
const NOT_DESKTOP_STDIO = "STDIO connections require the desktop app.";
const NO_COMMAND_CALL = "The desktop shell's command call is not available";

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

const dispatchProjectSwitched = () => window.dispatchEvent(new Event(PROJECT_SWITCHED_EVENT));

interface HandshakeSteps {
  attemptLine: (attempt: number) => string;
  // Runs after "notifications/initialized" was sent; its failure fails the attempt.
  connected: () => Promise<void>;
  // Framework projects log each step and warn on each failed attempt.
  logDetails: boolean;
  failureText: (attempts: number) => string;
}

const attemptsText = (attempts: number) => `${attempts} attempt${attempts === 1 ? "" : "s"}`;

// Told of a connected server that has ended, after its connection was closed: its key and the
// text its calls failed with.
export type ServerEndedListener = (key: string, message: string) => void;
// Told of each handshake attempt of a stdio connect: its key, the attempt (0 when the connect
// starts, before the first) and how many there are.
export type ConnectAttemptListener = (key: string, attempt: number, attempts: number) => void;
// A connect whose key was disconnected while it ran stops with this text.
export const CONNECT_ABANDONED_TEXT = "The connection was closed while it was being made";

// One connect under way; `abandoned` once its key was disconnected meanwhile.
interface Flight {
  promise: Promise<void>;
  abandoned: boolean;
}

// Told of a connected HTTP server that refused a request's credentials: its key and the request's
// error text. The connection stays open; the listener decides.
export type RequestRefusedListener = (key: string, message: string) => void;

export class ConnectionFlow {
  readonly manager = new McpClientManager();
  readonly connections = new Map<string, ProjectConnection>();
  activeProjectPath: string | null = null;
  // Connects under way, by key: a second connect of the same key joins the first.
  private readonly inFlight = new Map<string, Flight>();
  // The key of every connection ever stored, kept after its disconnect, so that what an earlier
  // connection logged still names its key.
  private readonly keysOfConnections = new Map<string, string>();
  // The connections whose server has ended, with the text their calls fail with.
  private readonly endedServers = new Map<string, string>();
  private readonly endedListeners = new Set<ServerEndedListener>();
  private readonly refusedListeners = new Set<RequestRefusedListener>();
  private readonly attemptListeners = new Set<ConnectAttemptListener>();
  private listeningForEnds = false;

  constructor() {
    this.manager.onServerEnded = (id, message) => void this.serverEnded(id, message);
    this.manager.onCredentialsRefused = (id, message) => this.requestRefused(id, message);
  }

  get currentConnectionId(): string | null {
    if (this.activeProjectPath === null) return null;
    return this.connections.get(this.activeProjectPath)?.mcpConnectionId ?? null;
  }

  get projectPath(): string | null {
    return this.activeProjectPath;
  }

  async connectToProject(
    folder: string, command = "npx", args: string[] = ["tsx", "src/index.ts"], options: ConnectOptions = {},
  ): Promise<void> {
    if (!isDesktopShell()) throw new Error(NOT_DESKTOP_PROJECT);
    return this.joinOrStart(folder, (flight) => this.openProject(flight, folder, command, args, options));
  }

  async connectToStdioServer(
    name: string, command: string, args: string[] = [], env?: Record<string, string>, key?: string,
  ): Promise<void> {
    if (!isDesktopShell()) throw new Error(NOT_DESKTOP_STDIO);
    const connectionKey = key ?? `${STDIO_KEY_PREFIX}${name}`;
    return this.joinOrStart(connectionKey, (flight) => this.openStdioServer(flight, connectionKey, name, command, args, env ?? {}));
  }

  async connectToHttpServer(name: string, url: string, headers?: Record<string, string>, key?: string): Promise<void> {
    const connectionKey = key ?? `${HTTP_KEY_PREFIX}${name}`;
    return this.joinOrStart(connectionKey, async () => {
      const id = await this.manager.connect(name, { type: "http", url, headers: headers ?? {} });
      await this.store(connectionKey, { mcpConnectionId: id, widgetsPort: null, widgetsPid: null, projectPath: connectionKey, widgetsPath: null });
      console.log("[MCP] HTTP server connected:", name, "->", url);
      dispatchProjectSwitched();
    });
  }

  async disconnectProject(key: string): Promise<void> {
    // A connect still under way is not joined any more and stops at its next step (closing the
    // server it started); the next connect starts afresh.
    const flight = this.inFlight.get(key);
    if (flight) flight.abandoned = true;
    this.inFlight.delete(key);
    const entry = this.connections.get(key);
    if (!entry) return;
    if (await stopWatching(key)) console.log(`[Studio] Stopped file watcher for ${key}`);
    await this.manager.disconnect(entry.mcpConnectionId);
    if (entry.widgetsPath && isDesktopShell()) await this.stopWidgetServer(key);
    // A connect that finished meanwhile may have stored a newer entry, which stays.
    if (this.connections.get(key) === entry) {
      this.connections.delete(key);
      if (this.activeProjectPath === key) {
        this.activeProjectPath = this.connections.keys().next().value ?? null;
        if (this.activeProjectPath === null) removeSetting(WIDGETS_PORT_KEY);
      }
    }
    console.log(`[Studio] Disconnected from ${key}`);
  }

  private async stopWidgetServer(key: string): Promise<void> {
    try {
      await invoke("widgets_stop_server", { projectPath: key });
      console.log(`[Studio] Stopped widget server for ${key}`);
    } catch (error) {
      console.warn("[Studio] Failed to stop widget server:", errorText(error));
    }
  }

  // Listens for connected servers that end; answers the function that stops listening.
  onServerEnded(listener: ServerEndedListener): () => void {
    this.endedListeners.add(listener);
    return () => this.endedListeners.delete(listener);
  }

  // A server reported ended, by its event or by a call's error. One still connecting fails its
  // handshake; a connected one is disconnected (its watcher and widget server stop too) and the
  // listeners are told, once.
  async serverEnded(connectionId: string, message: string): Promise<void> {
    if (this.endedServers.has(connectionId)) return;
    this.endedServers.set(connectionId, message);
    const key = this.keysOfConnections.get(connectionId);
    if (key === undefined || this.connections.get(key)?.mcpConnectionId !== connectionId || this.inFlight.has(key)) return;
    console.warn(`[Studio] The server of ${key} has ended:`, message);
    await this.disconnectProject(key);
    for (const listener of [...this.endedListeners]) listener(key, message);
  }

  // Listens for the handshake attempts of stdio connects; answers the function that stops.
  onConnectAttempt(listener: ConnectAttemptListener): () => void {
    this.attemptListeners.add(listener);
    return () => this.attemptListeners.delete(listener);
  }

  private noteAttempt(key: string, attempt: number): void {
    for (const listener of [...this.attemptListeners]) listener(key, attempt, INITIALIZE_ATTEMPTS);
  }

  // Listens for requests whose credentials a connected server refused; answers the function that stops.
  onRequestRefused(listener: RequestRefusedListener): () => void {
    this.refusedListeners.add(listener);
    return () => this.refusedListeners.delete(listener);
  }

  // Only a request of a stored connection counts: a connect under way fails by itself.
  private requestRefused(connectionId: string, message: string): void {
    const key = this.keysOfConnections.get(connectionId);
    if (key === undefined || this.connections.get(key)?.mcpConnectionId !== connectionId || this.inFlight.has(key)) return;
    for (const listener of [...this.refusedListeners]) listener(key, message);
  }

  async disconnect(): Promise<void> {
    if (this.activeProjectPath !== null) await this.disconnectProject(this.activeProjectPath);
  }

  async disconnectAll(): Promise<void> {
    for (const key of [...this.connections.keys()]) await this.disconnectProject(key);
  }

  setActiveProject(key: string): void {
    const entry = this.connections.get(key);
    if (!entry) return;
    this.activeProjectPath = key;
    if (entry.widgetsPort !== null) {
      writeSetting(WIDGETS_PORT_KEY, String(entry.widgetsPort));
      console.log(`[Studio] Switched to project: ${key} (widgets port: ${entry.widgetsPort})`);
    } else {
      removeSetting(WIDGETS_PORT_KEY);
      console.log(`[Studio] Switched to project: ${key} (no widgets)`);
    }
  }

  async checkForWidgets(folder: string): Promise<string | null> {
    if (!isDesktopShell()) return null;
    const widgetsPath = `${folder}/src/widgets`;
    try {
      const result = await invoke<{ has_widgets?: boolean }>("validate_project", { path: folder });
      console.log("[Studio] Project validation:", { projectPath: folder, result });
      return result?.has_widgets === true ? widgetsPath : null;
    } catch (error) {
      console.warn("[Studio] Failed to validate project:", errorText(error));
      return null;
    }
  }

  isConnected(): boolean {
    return this.currentConnectionId !== null;
  }

  connectionKeyOf(connectionId: string): string | null {
    return this.keysOfConnections.get(connectionId) ?? null;
  }

  isConnectedTo(key: string): boolean {
    return this.connections.has(key);
  }

  getConnectedProjects(): string[] {
    return [...this.connections.keys()];
  }

  getWidgetsPort(key?: string): number | null {
    const connectionKey = key ?? this.activeProjectPath;
    if (connectionKey === null) return null;
    return this.connections.get(connectionKey)?.widgetsPort ?? null;
  }

  getCurrentMcpHttpBaseUrl(): string | null {
    const id = this.currentConnectionId;
    const record = id === null ? undefined : this.manager.getConnection(id);
    if (!record || record.transportType !== "http" || !record.url) return null;
    return httpBaseUrl(record.url);
  }

  private joinOrStart(key: string, open: (flight: Flight) => Promise<void>): Promise<void> {
    const running = this.inFlight.get(key);
    if (running) {
      console.log(`[Studio] Joining the connection under way to ${key}`);
      return running.promise;
    }
    if (this.connections.has(key)) {
      console.log(`[Studio] Already connected to ${key}`);
      this.activeProjectPath = key;
      return Promise.resolve();
    }
    const flight: Flight = { promise: Promise.resolve(), abandoned: false };
    flight.promise = open(flight).finally(() => {
      if (this.inFlight.get(key) === flight) this.inFlight.delete(key);
    });
    this.inFlight.set(key, flight);
    return flight.promise;
  }

  // A connect whose key was disconnected stops here; a server it started and has not stored is closed.
  private async stopIfAbandoned(flight: Flight, unstoredConnectionId?: string): Promise<void> {
    if (!flight.abandoned) return;
    if (unstoredConnectionId !== undefined) await this.manager.disconnect(unstoredConnectionId);
    throw new Error(CONNECT_ABANDONED_TEXT);
  }

  // Stores the entry and makes its key active; an entry of another connection is disconnected first.
  private async store(key: string, entry: ProjectConnection): Promise<void> {
    const previous = this.connections.get(key);
    if (previous && previous.mcpConnectionId !== entry.mcpConnectionId) {
      console.log(`[Studio] Replacing the connection of ${key}, closing ${previous.mcpConnectionId}`);
      await this.manager.disconnect(previous.mcpConnectionId);
    }
    this.connections.set(key, entry);
    this.keysOfConnections.set(entry.mcpConnectionId, key);
    this.activeProjectPath = key;
  }

  private async openProject(flight: Flight, folder: string, command: string, args: string[], options: ConnectOptions): Promise<void> {
    if (!isDesktopShell()) throw new Error(NO_COMMAND_CALL);
    this.noteAttempt(folder, 0);
    let env: Record<string, string> = {};
    try {
      env = { ...((await invoke<Record<string, string>>("load_project_env", { projectPath: folder })) ?? {}) };
    } catch {
      env = {};
    }

    const widgetsPath = await this.checkForWidgets(folder);
    let widgetsPort: number | null = null;
    let widgetsPid: number | null = null;
    if (widgetsPath) {
      try {
        console.log(`[Studio] Found widgets at ${widgetsPath}, starting dev server...`);
        const server = await invoke<{ port: number; pid: number }>("widgets_start_server", {
          projectPath: folder,
          widgetsPath,
          preferredPort: options.widgetsPort ?? PREFERRED_WIDGETS_PORT,
        });
        widgetsPort = server.port;
        widgetsPid = server.pid;
        console.log(`[Studio] Widget dev server started on port ${widgetsPort} (PID: ${widgetsPid})`);
        writeSetting(WIDGETS_PORT_KEY, String(widgetsPort));
        env.WIDGETS_DEV_MODE = "true";
        env.WIDGETS_DEV_PORT = String(widgetsPort);
        await wait(WIDGET_SERVER_START_WAIT_MS);
      } catch (error) {
        console.warn("[Studio] Failed to start widget dev server:", errorText(error));
        widgetsPort = null;
        widgetsPid = null;
      }
    }

    this.listenForEndedServers();
    if (flight.abandoned && widgetsPath) await this.stopWidgetServer(folder);
    await this.stopIfAbandoned(flight);
    const id = await this.manager.connect("project", { type: "stdio", command, args, cwd: folder, env });
    if (flight.abandoned && widgetsPath) await this.stopWidgetServer(folder);
    await this.stopIfAbandoned(flight, id);
    await this.store(folder, { mcpConnectionId: id, widgetsPort, widgetsPid, projectPath: folder, widgetsPath });
    await wait(SERVER_START_WAIT_MS);
    await this.handshake(flight, folder, id, {
      attemptLine: (n) => `[MCP] Sending initialize (attempt ${n}/${INITIALIZE_ATTEMPTS})...`,
      connected: async () => {
        if (await startWatching(folder)) console.log("[Studio] File watcher started for hot reload");
        console.log("[Studio] Dispatching project-switched event");
      },
      logDetails: true,
      failureText: (attempts) => `Failed to initialize MCP connection after ${attemptsText(attempts)}: `,
    });
  }

  // The backend announces servers that exit by themselves; the flow listens from its first stdio connect.
  private listenForEndedServers(): void {
    if (this.listeningForEnds) return;
    this.listeningForEnds = true;
    void listen<{ connectionId?: unknown; message?: unknown }>(SERVER_ENDED_EVENT, (payload) => {
      if (typeof payload?.connectionId !== "string") return;
      void this.serverEnded(payload.connectionId, typeof payload.message === "string" ? payload.message : SERVER_ENDED_TEXT);
    }).catch((error) => {
      this.listeningForEnds = false;
      console.warn("[Studio] Failed to listen for ended servers:", errorText(error));
    });
  }

  private async openStdioServer(
    flight: Flight, key: string, name: string, command: string, args: string[], env: Record<string, string>,
  ): Promise<void> {
    this.listenForEndedServers();
    this.noteAttempt(key, 0);
    const id = await this.manager.connect(name, { type: "stdio", command, args, env });
    await this.stopIfAbandoned(flight, id);
    await this.store(key, { mcpConnectionId: id, widgetsPort: null, widgetsPid: null, projectPath: key, widgetsPath: null });
    await wait(SERVER_START_WAIT_MS);
    await this.handshake(flight, key, id, {
      attemptLine: (n) => `[MCP] STDIO server init (attempt ${n}/${INITIALIZE_ATTEMPTS})...`,
      connected: async () => console.log("[MCP] STDIO server connected:", name),
      logDetails: false,
      failureText: (attempts) => `Failed to connect to STDIO server after ${attemptsText(attempts)}: `,
    });
  }

  // "initialize" and "notifications/initialized", tried five times with waits of 1 to 4 s, or until
  // the server process has ended or its key was disconnected; then the connection is closed and
  // the flow fails with the last error.
  private async handshake(flight: Flight, key: string, connectionId: string, steps: HandshakeSteps): Promise<void> {
    let lastError = "";
    let attempt = 1;
    for (; attempt <= INITIALIZE_ATTEMPTS; attempt++) {
      await this.stopIfAbandoned(flight);
      try {
        this.noteAttempt(key, attempt);
        console.log(steps.attemptLine(attempt));
        const reply = await this.manager.sendRequest(connectionId, "initialize", INITIALIZE_PARAMS);
        if (reply?.error) throw new Error(reply.error.message);
        if (steps.logDetails) console.log("[MCP] Initialize successful:", reply?.result);
        await this.manager.sendRequest(connectionId, "notifications/initialized", {});
        if (steps.logDetails) console.log("[MCP] Sent initialized notification");
        await steps.connected();
        await this.stopIfAbandoned(flight);
        // A server that ended while connecting has failed the connect.
        const ended = this.endedServers.get(connectionId);
        if (ended !== undefined) throw new Error(ended);
        dispatchProjectSwitched();
        return;
      } catch (error) {
        if (flight.abandoned) throw new Error(CONNECT_ABANDONED_TEXT);
        lastError = errorText(error);
        if (steps.logDetails) console.warn(`[MCP] Initialize attempt ${attempt} failed:`, lastError);
        if (lastError.startsWith(SERVER_ENDED_TEXT)) break;
        if (attempt < INITIALIZE_ATTEMPTS) await wait(attempt * 1000);
      }
    }
    await this.closeOwnConnection(key, connectionId);
    throw new Error(`${steps.failureText(Math.min(attempt, INITIALIZE_ATTEMPTS))}${lastError || "Unknown error"}`);
  }

  // Disconnects the key when its entry still holds this connection, else only this connection, so
  // that a failed flow never closes a newer connection of the same key.
  private async closeOwnConnection(key: string, connectionId: string): Promise<void> {
    if (this.connections.get(key)?.mcpConnectionId === connectionId) await this.disconnectProject(key);
    else await this.manager.disconnect(connectionId);
  }
}
