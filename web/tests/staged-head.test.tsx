import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { PreviewedText } from "@/components/shared/previewed-text";
import { PREVIEW_CHARACTERS } from "@/lib/text-preview";
import { FIRST_DRAWN_CHARACTERS } from "@/lib/text-preview/staged-head";

const LONG = "line é ".repeat(60000);

describe("a long preview drawn in stages", () => {
  afterEach(cleanup);

  it("draws its first characters at once, then each long preview's whole head in a frame of its own", async () => {
    render(
      <>
        <PreviewedText text={LONG} fileName="a.txt">{(shown) => <pre data-testid="a">{shown}</pre>}</PreviewedText>
        <PreviewedText text={`b ${LONG}`} fileName="b.txt">{(shown) => <pre data-testid="b">{shown}</pre>}</PreviewedText>
        <PreviewedText text="short" fileName="c.txt">{(shown) => <pre data-testid="c">{shown}</pre>}</PreviewedText>
      </>,
    );
    const drawn = () => ["a", "b"].map((id) => screen.getByTestId(id).textContent!.length);
    expect(drawn()).toEqual([FIRST_DRAWN_CHARACTERS, FIRST_DRAWN_CHARACTERS]);
    expect(screen.getByTestId("c").textContent).toBe("short");
    const noted = () => screen.getAllByTestId("text-preview").map((notice) => Number(notice.dataset.drawnCharacters));
    expect(noted()).toEqual([FIRST_DRAWN_CHARACTERS, FIRST_DRAWN_CHARACTERS]);
    await waitFor(() => expect(drawn()).not.toEqual([FIRST_DRAWN_CHARACTERS, FIRST_DRAWN_CHARACTERS]));
    expect(drawn()).toEqual([PREVIEW_CHARACTERS, FIRST_DRAWN_CHARACTERS]);
    await waitFor(() => expect(drawn()).toEqual([PREVIEW_CHARACTERS, PREVIEW_CHARACTERS]));
    expect(noted()).toEqual([PREVIEW_CHARACTERS, PREVIEW_CHARACTERS]);
    expect(screen.getByTestId("a").textContent).toBe(LONG.slice(0, PREVIEW_CHARACTERS));
    expect(screen.getByTestId("b").textContent).toBe(`b ${LONG}`.slice(0, PREVIEW_CHARACTERS));
  });
});
