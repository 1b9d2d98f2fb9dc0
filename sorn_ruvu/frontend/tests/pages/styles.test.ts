// The board's own style sheet in Chromium: computed styles of its rules on
// elements carrying the page's scope, and nothing for elements without it.
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { installBridge, launchChromium, openSession, type Browser, type Session } from '@sorn/page-tests';
import { startAnswers } from './board';

let browser: Browser;
let session: Session;

beforeAll(async () => {
  browser = await launchChromium();
  session = await openSession({ dist: inject('dist'), browser });
  await installBridge(session.page, { answers: startAnswers() });
  await session.page.goto(session.url('/index.html'));
  await session.page.locator('.sticky-header').waitFor();
});
afterAll(async () => {
  await session?.close();
  await browser?.close();
});

// Builds markup inside the page's main container; `scoped` elements carry the
// page's scope attribute as if the page had rendered them.
async function place(html: string, scoped = true) {
  await session.page.evaluate(
    ({ html, scoped }) => {
      document.getElementById('style-probe')?.remove();
      const probe = document.createElement('div');
      probe.id = 'style-probe';
      probe.innerHTML = html;
      if (scoped) for (const element of probe.querySelectorAll('*')) element.setAttribute('data-sr', '');
      document.querySelector('.main-content')!.appendChild(probe);
    },
    { html, scoped },
  );
}

function style(selector: string, properties: string[], pseudo?: string) {
  return session.page.evaluate(
    ({ selector, properties, pseudo }) => {
      const computed = getComputedStyle(document.querySelector(selector)!, pseudo);
      return Object.fromEntries(properties.map((name) => [name, computed.getPropertyValue(name)]));
    },
    { selector, properties, pseudo },
  );
}

describe('board styles', () => {
  it('scopes the page it renders and its main container', async () => {
    expect(await session.page.locator('.sticky-header').getAttribute('data-sr')).toBe('');
    expect(await style('.main-content', ['padding-top', 'overflow-y'])).toEqual({ 'padding-top': '16px', 'overflow-y': 'auto' });
    const { height, window } = await session.page.evaluate(() => ({
      height: document.querySelector('.main-content')!.getBoundingClientRect().height,
      window: innerHeight,
    }));
    expect(height).toBe(window);
    // The sticky header's negative margins cancel the container's padding.
    expect(await style('.sticky-header', ['margin-top', 'margin-left', 'position', 'z-index'])).toEqual({
      'margin-top': '-16px',
      'margin-left': '-16px',
      position: 'sticky',
      'z-index': '30',
    });
  });

  it('gives the cards, overlays, chips and panel their rules', async () => {
    await place(`
      <div class="table-grid"><div class="table-card-wrap"><div class="card table-card bet-hit">
        <div class="countdown-overlay"><span class="countdown-badge">9</span></div>
        <div class="chip-row"><button class="chip-btn">1</button><button class="chip-btn">2</button><button class="chip-btn">3</button>
          <button class="chip-btn">4</button><button class="chip-btn">5</button><button class="chip-btn">6</button>
          <button class="chip-btn">7</button><button class="chip-btn">8</button></div>
      </div></div></div>
      <div class="pattern-slide-panel"></div>`);
    expect((await style('.table-card-wrap', ['width'])).width).toBe('420px');
    expect(await style('.table-card', ['border-top-width', 'border-top-style', 'border-top-color', 'animation-iteration-count'])).toEqual({
      'border-top-width': '2px',
      'border-top-style': 'solid',
      'border-top-color': 'rgb(255, 215, 0)',
      'animation-iteration-count': 'infinite',
    });
    expect((await style('.countdown-overlay', ['pointer-events']))['pointer-events']).toBe('none');
    expect(await style('.pattern-slide-panel', ['width', 'background-color'])).toEqual({ width: '380px', 'background-color': 'rgb(30, 30, 46)' });
    const chip = (n: number) => style(`.chip-btn:nth-child(${n})`, ['background-image']).then((s) => s['background-image']);
    expect(await chip(3)).toMatch(/rgb\(100, 181, 246\).*rgb\(30, 136, 229\) 70%\)$/);
    // Past the seventh position chips take the second pair.
    expect(await chip(8)).toBe(await chip(2));
  });

  it('fades the bet error tooltip out for good', async () => {
    await place('<div class="bet-buttons"><div class="bet-error-tooltip">잔액 부족</div></div>');
    const opacityAt = (fraction: number) =>
      session.page.evaluate((fraction) => {
        const tooltip = document.querySelector('.bet-error-tooltip')!;
        const [animation] = tooltip.getAnimations();
        animation.pause();
        animation.currentTime = 2500 * fraction;
        return getComputedStyle(tooltip).opacity;
      }, fraction);
    expect(await opacityAt(0.7)).toBe('1');
    expect(await opacityAt(1)).toBe('0');
  });

  it('leaves elements without the page scope to the style kit', async () => {
    await place('<div class="pattern-slide-panel"></div><div class="table-card-wrap"></div>', false);
    const panel = await style('.pattern-slide-panel', ['position', 'background-color']);
    expect(panel).toEqual({ position: 'static', 'background-color': 'rgba(0, 0, 0, 0)' });
    expect((await style('.table-card-wrap', ['width'])).width).not.toBe('420px');
  });
});
