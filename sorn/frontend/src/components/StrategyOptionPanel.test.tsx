import { afterEach, describe, expect, it, vi } from 'vitest';
import { act } from 'preact/test-utils';
import { render } from 'preact';
import { changeValue, fakeShell, mount, settle } from '../testing';
import { StrategyOptionPanel } from './StrategyOptionPanel';
import { ShellContext } from '../shell/context';

afterEach(() => {
  delete window.__SORN__;
  document.body.replaceChildren();
});

const definition = (options: unknown[]) => ({ id: 'p', name: 'P', description: '', http_behavior: '', ws_behavior: '', options });
const textOption = (key: string, visible = true) => ({
  key,
  label: key,
  option_type: { type: 'text' },
  default: '',
  required: false,
  visible,
});
const paragraph = (root: Element) => root.querySelector('p')?.textContent;
const logs = (calls: unknown[][]) => calls.filter((c) => c[0] === 'log_from_frontend').map((c) => (c[1] as { message: string }).message);

describe('StrategyOptionPanel', () => {
  it('says when a strategy has no options', async () => {
    fakeShell({ get_current_strategy_definition: definition([]), get_strategy_options: {} });
    const { root } = mount(<StrategyOptionPanel />);
    expect(paragraph(root)).toBe('Loading options...');
    await settle();
    expect(paragraph(root)).toBe('No options available for this strategy.');
  });

  it('saves the whole map, hidden and unedited values as they came', async () => {
    const shell = fakeShell({
      get_current_strategy_definition: definition([textOption('port'), textOption('secret', false), textOption('name')]),
      get_strategy_options: { port: 9001, secret: { k: [1] }, name: 'a' },
      set_strategy_options: null,
      log_from_frontend: null,
    });
    const changed = vi.fn();
    const { root } = mount(<StrategyOptionPanel onOptionsChanged={changed} />);
    await settle();
    changeValue(root.querySelectorAll('input')[1], 'b');
    await settle();
    expect(shell.calls.filter((c) => c[0] === 'set_strategy_options')).toEqual([
      ['set_strategy_options', { options: { port: 9001, secret: { k: [1] }, name: 'b' } }],
    ]);
    expect(logs(shell.calls)).toEqual(['Strategy options updated']);
    expect(changed.mock.calls[0][0]).toEqual({ port: 9001, secret: { k: [1] }, name: 'b' });
  });

  it('keeps one save in flight; an edit meanwhile goes after it with both edits', async () => {
    const answers: ((v: unknown) => void)[] = [];
    const shell = fakeShell({
      get_current_strategy_definition: definition([textOption('a'), textOption('b')]),
      get_strategy_options: { a: '1', b: '1' },
      set_strategy_options: () => new Promise((resolve) => answers.push(resolve)),
      log_from_frontend: null,
    });
    const { root } = mount(<StrategyOptionPanel />);
    await settle();
    const [a, b] = root.querySelectorAll('input');
    changeValue(a, '2');
    changeValue(b, '3');
    await settle();
    const saves = () => shell.calls.filter((c) => c[0] === 'set_strategy_options').map((c) => c[1]);
    expect(saves()).toEqual([{ options: { a: '2', b: '1' } }]);
    answers[0](null);
    await settle();
    expect(saves()).toEqual([{ options: { a: '2', b: '1' } }, { options: { a: '2', b: '3' } }]);
  });

  it('logs a rejected save and keeps the edit on screen', async () => {
    const shell = fakeShell({
      get_current_strategy_definition: definition([textOption('a')]),
      get_strategy_options: { a: 'x' },
      set_strategy_options: () => { throw 'disk full'; },
      log_from_frontend: null,
    });
    const { root } = mount(<StrategyOptionPanel />);
    await settle();
    changeValue(root.querySelector('input')!, 'y');
    await settle();
    expect(logs(shell.calls)).toEqual(['Failed to update strategy options: disk full']);
    expect(root.querySelector('input')!.value).toBe('y');
  });

  it('tries a failed load once more at once, then on each update from the page', async () => {
    let fail = true;
    const shell = fakeShell({
      get_current_strategy_definition: () => {
        if (fail) throw 'not yet';
        return definition([]);
      },
      get_strategy_options: {},
      log_from_frontend: null,
    });
    const { root, shell: context } = mount(<StrategyOptionPanel strategyId="type_b" />);
    await settle();
    expect(logs(shell.calls)).toEqual(['Failed to load strategy options: not yet', 'Failed to load strategy options: not yet']);
    expect(paragraph(root)).toBe('Loading options...');
    fail = false;
    act(() =>
      render(
        <ShellContext.Provider value={context}>
          <StrategyOptionPanel strategyId="type_b" />
        </ShellContext.Provider>,
        root,
      ),
    );
    await settle();
    expect(paragraph(root)).toBe('No options available for this strategy.');
  });

  it('shows the form with empty readings when the values fail to load', async () => {
    const shell = fakeShell({
      get_current_strategy_definition: definition([textOption('a')]),
      get_strategy_options: () => { throw 'no values'; },
      set_strategy_options: null,
      log_from_frontend: null,
    });
    const { root } = mount(<StrategyOptionPanel />);
    await settle();
    expect(root.querySelector('input')!.value).toBe('');
    changeValue(root.querySelector('input')!, 'z');
    await settle();
    expect(shell.calls.find((c) => c[0] === 'set_strategy_options')).toEqual(['set_strategy_options', { options: { a: 'z' } }]);
  });
});
