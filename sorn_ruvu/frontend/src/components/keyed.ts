import { Component, h, type FunctionComponent } from 'preact';

export type Keys = readonly unknown[];

export function sameKeys(a: Keys, b: Keys): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (!Object.is(a[i], b[i])) return false;
  return true;
}

// A part of the board renders again only when its keys differ from those of
// its last render. The board's state is one mutable store, so props cannot
// tell what changed: `keysOf` reads, from the props and the store, every
// value the part shows (records that are replaced on change, like roads and
// bet lists, by identity; everything changed in place by value).
export function keyed<P extends object>(part: FunctionComponent<P>, keysOf: (props: P) => Keys): FunctionComponent<P> {
  class Keyed extends Component<P> {
    private keys: Keys | undefined;

    override shouldComponentUpdate(next: P): boolean {
      const keys = keysOf(next);
      if (this.keys !== undefined && sameKeys(this.keys, keys)) return false;
      this.keys = keys;
      return true;
    }

    override render(props: P) {
      this.keys ??= keysOf(props);
      return h(part, props);
    }
  }
  (Keyed as unknown as { displayName: string }).displayName = `Keyed(${part.displayName ?? part.name})`;
  return Keyed as unknown as FunctionComponent<P>;
}
