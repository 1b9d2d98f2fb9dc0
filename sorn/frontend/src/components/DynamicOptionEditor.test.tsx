import { afterEach, describe, expect, it, vi } from 'vitest';
import type { OptionDefinition, OptionType } from '../services/models';
import { changeValue, mount } from '../testing';
import { DynamicOptionEditor, TAG_PLACEHOLDER } from './DynamicOptionEditor';

afterEach(() => {
  document.body.replaceChildren();
});

function option(key: string, optionType: OptionType, extra: Partial<OptionDefinition> = {}): OptionDefinition {
  return { key, label: key, optionType, default: null, required: false, visible: true, ...extra };
}

function editor(options: OptionDefinition[], values: Record<string, unknown>) {
  const changed = vi.fn();
  const { root } = mount(<DynamicOptionEditor options={options} values={values} valuesChanged={changed} />);
  return { root, changed, item: (i: number) => root.querySelectorAll('.option-item')[i] };
}

describe('DynamicOptionEditor', () => {
  it('stores a typed number as typed and an emptied one as 0', () => {
    const values: Record<string, unknown> = { n: 5 };
    const { root, changed } = editor([option('n', { type: 'number', min: 1, max: 10 })], values);
    const input = root.querySelector('input[type=number]')!;
    expect([input.getAttribute('min'), input.getAttribute('max')]).toEqual(['1', '10']);
    changeValue(input, '25');
    expect(values.n).toBe(25);
    changeValue(input, '');
    expect(values.n).toBe(0);
    expect(changed).toHaveBeenCalledTimes(2);
    expect(changed.mock.calls[1][0]).toBe(values);
  });

  it('draws a range with step 1 by default and 0 for a missing value', () => {
    const values: Record<string, unknown> = {};
    const { root } = editor([option('r', { type: 'range', min: 0, max: 100 })], values);
    const slider = root.querySelector('input[type=range]') as HTMLInputElement;
    expect(slider.getAttribute('step')).toBe('1');
    expect(root.querySelector('.font-mono')!.textContent).toBe('0');
    changeValue(slider, '40');
    expect(values.r).toBe(40);
    expect(root.querySelector('.font-mono')!.textContent).toBe('40');
  });

  it('splits a tag list, shows chips and the joined text, with the default placeholder', () => {
    const values: Record<string, unknown> = {};
    const { root } = editor([option('t', { type: 'tag_list' })], values);
    const input = root.querySelector('input') as HTMLInputElement;
    expect(input.placeholder).toBe(TAG_PLACEHOLDER);
    changeValue(input, ' id ,  type ,, status ');
    expect(values.t).toEqual(['id', 'type', 'status']);
    expect([...root.querySelectorAll('.flex-wrap span')].map((s) => s.textContent)).toEqual(['id', 'type', 'status']);
    expect((root.querySelector('input') as HTMLInputElement).value).toBe('id, type, status');
  });

  it('shows the first choice for a value matching none, and stores nothing until a pick', () => {
    const values: Record<string, unknown> = { s: 'gone' };
    const choices = [
      { value: 'a', label: 'Alpha' },
      { value: 'b', label: 'Beta' },
    ];
    const { root, changed } = editor([option('s', { type: 'select', choices })], values);
    const select = root.querySelector('select') as HTMLSelectElement;
    expect(select.value).toBe('a');
    expect(values.s).toBe('gone');
    expect(changed).not.toHaveBeenCalled();
    changeValue(select, 'b');
    expect(values.s).toBe('b');
  });

  it('marks the current choice selected', () => {
    const { root } = editor([option('s', { type: 'select', choices: [{ value: '1', label: 'One' }, { value: '2', label: 'Two' }] })], { s: 2 });
    expect((root.querySelector('select') as HTMLSelectElement).options[1].selected).toBe(true);
  });

  it('captions a checkbox with its hint and shows it nowhere else', () => {
    const values: Record<string, unknown> = { b: 'TRUE' };
    const { root, item } = editor([option('b', { type: 'boolean' }, { hint: 'Turn it on' })], values);
    const box = root.querySelector('input[type=checkbox]') as HTMLInputElement;
    expect(box.checked).toBe(true);
    expect(item(0).textContent).toBe('bTurn it on');
    expect(item(0).querySelector('p')).toBeNull();
    box.checked = false;
    box.dispatchEvent(new Event('change'));
    expect(values.b).toBe(false);
  });

  it('shows a number in a text option in decimal form; a hint below and as placeholder', () => {
    const { root, item } = editor([option('x', { type: 'text' }, { hint: 'port', required: true })], { x: 9001 });
    expect((root.querySelector('input') as HTMLInputElement).value).toBe('9001');
    expect((root.querySelector('input') as HTMLInputElement).placeholder).toBe('port');
    expect(item(0).querySelector('p')!.textContent).toBe('port');
    expect(item(0).querySelector('label .text-red-500')!.textContent).toBe('*');
  });

  it('leaves out hidden options, marks unknown types, and binds labels to inputs', () => {
    const { root } = editor(
      [option('h', { type: 'text' }, { visible: false }), option('u', { type: 'colour' }), option('v', { type: 'text' })],
      {},
    );
    const items = root.querySelectorAll('.option-item');
    expect(items).toHaveLength(2);
    expect(items[0].textContent).toBe('u지원하지 않는 옵션 타입: colour');
    const label = items[1].querySelector('label')!;
    expect(root.querySelector(`#${CSS.escape(label.getAttribute('for')!)}`)).toBe(items[1].querySelector('input'));
  });

  it('shows markup in labels and hints as text', () => {
    const xss = '<img src=x onerror=alert(1)>';
    const { root } = editor([option('x', { type: 'text' }, { label: xss, hint: xss })], {});
    expect(root.querySelector('img')).toBeNull();
    expect(root.querySelector('label')!.textContent).toBe(xss);
  });
});
