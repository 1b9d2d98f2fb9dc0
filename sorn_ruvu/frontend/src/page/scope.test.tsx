import { render } from 'preact';
import { describe, expect, it } from 'vitest';
import { installStyleScope, SCOPE_ATTRIBUTE } from './scope';

describe('style scope', () => {
  it('marks every rendered element but canvases', () => {
    installStyleScope();
    installStyleScope();
    const root = document.createElement('div');
    render(
      <section class="a">
        <span>x</span>
        <canvas />
      </section>,
      root,
    );
    const section = root.querySelector('section')!;
    expect(section.getAttribute(SCOPE_ATTRIBUTE)).toBe('');
    expect(root.querySelector('span')!.hasAttribute(SCOPE_ATTRIBUTE)).toBe(true);
    expect(root.querySelector('canvas')!.hasAttribute(SCOPE_ATTRIBUTE)).toBe(false);
  });
});
