import { useRef } from 'preact/hooks';
import { useShell } from '../../shell/context';
import { splitList } from './splitList';

// Applies one filter list and reports to the native log. One command per
// list in flight: a press while one runs is sent when it has answered, so
// the lists reach the core in the order pressed and the last one stays.
export function useFilterApply(send: (list: string[]) => Promise<void>, okText: string, failText: string) {
  const { interop } = useShell();
  const queue = useRef<Promise<void>>(Promise.resolve());

  const apply = async (list: string[]) => {
    try {
      await send(list);
      await interop.log('info', okText + list.join(', '));
    } catch (error) {
      await interop.log('error', failText + (error instanceof Error ? error.message : String(error))).catch(() => {});
    }
  };

  return (text: string) => {
    const list = splitList(text);
    queue.current = queue.current.then(() => apply(list));
  };
}
