// A field that keeps what the user is typing or choosing. The board renders
// five times a second while a table counts down; a field bound to its page
// value would get that value written back under the user's fingers. Here a
// render writes the page value into the field only while the field holds no
// draft: from the user's first input until the field commits (or loses the
// focus to another part of the page) the text is the user's. Closing the
// panel drops the draft.
import { useLayoutEffect, useRef } from 'preact/hooks';

type Field = HTMLInputElement | HTMLSelectElement;

export interface DraftField<T extends Field> {
  // Spread onto the field.
  props: { ref: { current: T | null }; onInput: () => void; onBlur: () => void };
  // Called by the field's change handler once it has taken (or refused) the
  // draft: the page value shows again from the next render.
  committed: () => void;
}

export function useDraftField<T extends Field>(value: string): DraftField<T> {
  const ref = useRef<T>(null);
  const drafting = useRef(false);
  const drafted = useRef<T | null>(null);
  useLayoutEffect(() => {
    const field = ref.current;
    // A field shown anew, or disabled under the user's hands, holds no draft.
    if (field !== drafted.current || field?.disabled) drafting.current = false;
    if (field && !drafting.current && field.value !== value) field.value = value;
  });
  const settle = () => void (drafting.current = false);
  return {
    props: {
      ref,
      onInput: () => {
        drafting.current = true;
        drafted.current = ref.current;
      },
      // Switching to another window blurs the field too, with no change
      // event; the user comes back to the same draft.
      onBlur: () => {
        if (document.hasFocus()) settle();
      },
    },
    committed: settle,
  };
}
