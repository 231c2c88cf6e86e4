import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { AUDIO_BYTES, startTtsStandIn } from "../../tests/fixtures/tts/server.mjs";

// Voice mode: the speech text of a reply, speech input through a scripted recognition, and spoken
// replies through the provider stand-in into a scripted audio element.

const KEY = "xi-test-key";
let tts: Awaited<ReturnType<typeof startTtsStandIn>>;

class ScriptedRecognition {
  static made: ScriptedRecognition[] = [];
  lang = "";
  continuous = true;
  interimResults = false;
  started = 0;
  stopped = 0;
  onresult: ((event: unknown) => void) | null = null;
  onerror: ((event: { error: string }) => void) | null = null;
  onend: (() => void) | null = null;
  constructor() {
    ScriptedRecognition.made.push(this);
  }
  start() {
    this.started += 1;
  }
  stop() {
    this.stopped += 1;
  }
  say(text: string, isFinal = true) {
    this.onresult?.({ results: [Object.assign([{ transcript: text }], { isFinal })] });
  }
  end() {
    this.onend?.();
  }
}

class ScriptedAudio {
  static made: ScriptedAudio[] = [];
  paused = false;
  played = false;
  onended: (() => void) | null = null;
  onerror: (() => void) | null = null;
  constructor(readonly src: string) {
    ScriptedAudio.made.push(this);
  }
  async play() {
    this.played = true;
  }
  pause() {
    this.paused = true;
  }
}

async function voiceModules() {
  vi.resetModules();
  const voice = await import("@/lib/voice");
  const { useStudioStore } = await import("@/lib/stores");
  useStudioStore.setState({ elevenLabsApiKey: KEY });
  return { ...voice, useStudioStore };
}

beforeAll(async () => {
  tts = await startTtsStandIn();
});
afterAll(() => tts.close());

beforeEach(() => {
  process.env.NEXT_PUBLIC_TEXT_TO_SPEECH_BASE_URL = tts.url;
  tts.requests.length = 0;
  ScriptedRecognition.made = [];
  ScriptedAudio.made = [];
  vi.stubGlobal("SpeechRecognition", ScriptedRecognition);
  vi.stubGlobal("Audio", ScriptedAudio);
  URL.createObjectURL = vi.fn(() => "blob:spoken");
  URL.revokeObjectURL = vi.fn();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("speech text", () => {
  const hundredWords = Array.from({ length: 100 }, (_, i) => `w${i}`).join(" ");
  it.each([
    ["a fenced code block", "```ts\nconst a = 1;\n```", "I've included code in the chat."],
    ["five bullets", "- Alpha\n- Beta\n- Gamma\n- Delta\n- Echo", "I found 5 items, including Alpha and Beta."],
    ["bullets with bold and short codes", "Options:\n- **Alpha** (USD)\n- Beta\n- Gamma\n- Delta", "Options:, I found 4 items, including Alpha and Beta."],
    ["three bullets", "- Alpha\n- Beta\n- Gamma", "3 options: Alpha and others."],
    ["four numbered lines", "1. Install\n2. Build\n3. Test\n4. Ship", "4 steps, starting with: Install."],
    ["two numbered lines", "1. Install\n2. Build", "Install, Build"],
    ["a table", "Results:\n| a | b |\n|---|---|\n| 1 | 2 |", "Results:, b ---, 2 | Check the chat for table details."],
    ["marks, headings, links and paragraphs", "# Title\n\nSee **bold** and _it_ at [the docs](https://x.test) `code`.", "Title. See bold and it at the docs ."],
    ["100 words", hundredWords, `${hundredWords.split(" ").slice(0, 80).join(" ")}. Would you like more details?`],
  ])("%s", async (_name, reply, spoken) => {
    const { toSpeechText } = await import("@/lib/voice");
    expect(toSpeechText(reply)).toBe(spoken);
  });
});

describe("speech input", () => {
  it("sends two final texts 500 ms apart once, 800 ms after the last, and restarts recognition after it ends", async () => {
    vi.useFakeTimers();
    const v = await voiceModules();
    const sent: string[] = [];
    v.setVoice({ llmState: "listening" });
    v.startListening((text) => sent.push(text));
    const first = ScriptedRecognition.made[0];
    expect(first).toMatchObject({ continuous: false, interimResults: true, lang: "en-US", started: 1 });

    first.say("show me", false);
    expect(v.useVoiceStore.getState().transcript).toBe("show me");
    first.say("show me");
    first.end();
    vi.advanceTimersByTime(100);
    const second = ScriptedRecognition.made[1];
    expect(second.started).toBe(1);
    vi.advanceTimersByTime(400);
    second.say("the tools");
    vi.advanceTimersByTime(799);
    expect(sent).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(sent).toEqual(["show me the tools"]);
    expect(v.useVoiceStore.getState()).toMatchObject({ llmState: "thinking", transcript: "" });
    expect(second.stopped).toBe(1);
    vi.advanceTimersByTime(2000);
    expect(sent).toHaveLength(1);
  });

  it("does not listen while thinking or speaking, and a denied microphone marks speech input unavailable", async () => {
    const v = await voiceModules();
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    for (const llmState of ["thinking", "speaking"] as const) {
      v.setVoice({ llmState });
      v.startListening(() => {});
    }
    expect(ScriptedRecognition.made).toHaveLength(0);
    v.setVoice({ llmState: "listening" });
    v.startListening(() => {});
    ScriptedRecognition.made[0].onerror?.({ error: "not-allowed" });
    expect(alert).toHaveBeenCalledWith("Microphone access denied. Please allow microphone access in your browser/system settings.");
    expect(v.useVoiceStore.getState().speechInputUnavailable).toBe(true);
    v.stopListening();
  });
});

describe("spoken replies", () => {
  it("posts the text to the voice's stream path with the key header, plays the audio and listens when it ends", async () => {
    const v = await voiceModules();
    v.setVoice({ settings: { ...v.DEFAULT_VOICE_SETTINGS, voiceId: "voice-9", model: "eleven_flash_v2_5" } });
    await v.playTextToSpeech("Hello there");
    expect(tts.requests).toHaveLength(1);
    const [request] = tts.requests;
    expect(request).toMatchObject({ method: "POST", path: "/v1/text-to-speech/voice-9/stream" });
    expect(request.headers["xi-api-key"]).toBe(KEY);
    expect(request.headers["content-type"]).toBe("application/json");
    expect(JSON.parse(request.body)).toEqual({
      text: "Hello there", model_id: "eleven_flash_v2_5", voice_settings: { stability: 0.5, similarity_boost: 0.75 },
    });
    const audio = ScriptedAudio.made[0];
    expect(audio.played).toBe(true);
    expect(await (vi.mocked(URL.createObjectURL).mock.calls[0][0] as Blob).text()).toBe(AUDIO_BYTES.toString());
    expect(v.useVoiceStore.getState().llmState).toBe("speaking");
    audio.onended?.();
    expect(v.useVoiceStore.getState().llmState).toBe("listening");
  });

  it("stops the audio when the user speaks over it", async () => {
    const v = await voiceModules();
    v.setVoice({ llmState: "listening" });
    v.startListening(() => {});
    await v.playTextToSpeech("A long answer");
    const audio = ScriptedAudio.made[0];
    expect(audio.paused).toBe(false);
    ScriptedRecognition.made[0].say("wait", false);
    expect(audio.paused).toBe(true);
    expect(v.useVoiceStore.getState()).toMatchObject({ llmState: "listening", spokenText: "" });
    v.stopListening();
  });

  it("goes idle on a refused request and sends nothing without a key", async () => {
    const refusing = await startTtsStandIn({ status: 401 });
    try {
      process.env.NEXT_PUBLIC_TEXT_TO_SPEECH_BASE_URL = refusing.url;
      const v = await voiceModules();
      await v.playTextToSpeech("Hello");
      expect(refusing.requests).toHaveLength(1);
      expect(v.useVoiceStore.getState().llmState).toBe("idle");
      expect(ScriptedAudio.made).toHaveLength(0);
      expect(vi.mocked(console.error).mock.calls.flat().join(" ")).toContain("TTS failed: 401");
      expect(vi.mocked(console.error).mock.calls.flat().join(" ")).not.toContain(KEY);

      v.useStudioStore.setState({ elevenLabsApiKey: null });
      await v.playTextToSpeech("Hello");
      expect(refusing.requests).toHaveLength(1);
    } finally {
      await refusing.close();
    }
  });

  it("speaks only a newest assistant reply with text while voice mode is on", async () => {
    const v = await voiceModules();
    const { useChatScreenStore } = await import("@/lib/chat");
    v.speakNewestReply([{ role: "assistant", content: "Not on yet" }]);
    useChatScreenStore.getState().setVoiceMode(true);
    v.speakNewestReply([{ role: "user", content: "hi" }]);
    v.speakNewestReply([{ role: "assistant", content: "   " }]);
    expect(tts.requests).toHaveLength(0);
    v.speakNewestReply([{ role: "assistant", content: "- Alpha\n- Beta" }]);
    await vi.waitFor(() => expect(ScriptedAudio.made).toHaveLength(1));
    expect(JSON.parse(tts.requests[0].body).text).toBe("2 options: Alpha and others.");
    expect(v.useVoiceStore.getState().spokenText).toBe("2 options: Alpha and others.");
  });
});

describe("voice settings", () => {
  it("reads the provider's voices and models, and falls back to the fixed lists on a failure", async () => {
    const v = await voiceModules();
    expect(await v.fetchVoices(KEY, "ko")).toEqual([
      { id: "v1", name: "Mine", accent: "british", kind: "user" },
      { id: "s1", name: "Shared One", accent: undefined, kind: "shared" },
    ]);
    expect(tts.requests.map((r) => r.path + r.search).sort()).toEqual(["/v1/shared-voices?language=ko&page_size=50", "/v1/voices"]);
    expect((await v.fetchVoices(KEY, "sv"))).toHaveLength(2);
    expect(tts.requests.at(-1)!.search + tts.requests.at(-2)!.search).toContain("language=en&");
    const models = await v.fetchTtsModels(KEY);
    expect(v.modelChoices(models).map((m) => m.id)).toEqual(["eleven_flash_v2_5"]);
    expect(v.outputLanguageChoices(models[0])).toEqual([{ id: "en", name: "English" }]);
    expect(v.modelChoices([]).map((m) => m.name)).toEqual(["Multilingual v2", "Flash v2.5", "Turbo v2.5"]);
    expect(v.voiceLabel({ id: "s1", name: "Shared One", kind: "shared" })).toBe("Shared One (Shared)");
  });
});
