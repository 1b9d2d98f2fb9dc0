import { describe, expect, it } from 'vitest';
import { dispatchMessage, onTauriMessage } from './dispatch';
import { fakeStore, messages } from './testing';

function withRenders() {
  const { store, platform } = fakeStore();
  let renders = 0;
  store.onRender(() => renders++);
  return { store, platform, renders: () => renders };
}

describe('dispatch of game-socket frames', () => {
  it.each([
    ['{}', '{}'],
    ['{"stype":""}', '{"stype":""}'],
    ['{"stype":null,"x":1}', '{"stype":null,"x":1}'],
    ['null', 'null'],
  ])('logs a frame without a kind and does not render: %s', (frame, shown) => {
    const { store, renders } = withRenders();
    onTauriMessage(store, frame);
    expect(messages(store)).toEqual([`[WARN] Unknown format: ${shown}`]);
    expect(renders()).toBe(0);
  });

  it('shows the first 80 characters of a long frame without a kind', () => {
    const { store } = withRenders();
    const frame = `{"pad":"${'x'.repeat(190)}"}`;
    expect(frame.length).toBe(200);
    onTauriMessage(store, frame);
    expect(messages(store)).toEqual([`[WARN] Unknown format: ${frame.slice(0, 80)}`]);
  });

  it('logs text that is not JSON and handles the next valid frame', () => {
    const { store, renders } = withRenders();
    onTauriMessage(store, 'not json');
    onTauriMessage(store, '{"stype":"table_list","tables":[{"tid":"t1","title":"A"}]}');
    expect(messages(store)).toEqual(['[ERROR] expected value at line 1 column 1', '[table_list] 1개 테이블 수신']);
    expect(store.tables.get('t1')?.title).toBe('A');
    expect(renders()).toBe(1);
  });

  it('logs and renders a kind outside the table, letter case included', () => {
    const { store, renders } = withRenders();
    onTauriMessage(store, '{"stype":"Table_List","tables":[]}');
    onTauriMessage(store, '{"stype":"relayed"}');
    expect(messages(store)).toEqual(['[INFO] stype: Table_List', '[INFO] stype: relayed']);
    expect(renders()).toBe(2);
    expect(store.tables.size).toBe(0);
  });

  it('does not render after a handler failed', () => {
    const { store, renders } = withRenders();
    expect(() => dispatchMessage(store, '{"stype":"balance","balance":"12"}')).toThrow('expected a decimal');
    onTauriMessage(store, '{"stype":"balance","balance":"12"}');
    expect(messages(store)).toEqual(['[ERROR] invalid type: string "12", expected a decimal']);
    expect(renders()).toBe(0);
  });

  it('keeps the newest 50 of 51 lines, newest first', () => {
    const { store, platform } = withRenders();
    for (let i = 1; i <= 51; i++) onTauriMessage(store, `{"stype":"k${i}"}`);
    expect(store.log.lines).toHaveLength(50);
    expect(store.log.lines[0]).toBe('[09:05:07] [INFO] stype: k51');
    expect(store.log.lines[49]).toBe('[09:05:07] [INFO] stype: k2');
    // Every line also goes to the console.
    expect(platform.lines).toHaveLength(51);
  });
});
