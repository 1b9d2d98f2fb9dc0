// NativeInterop: one method per native command the pages use, with exactly
// the command's argument keys; replies read by their models' readers.
import { invoke } from '../bridge';
import {
  readAttachedTargetInfo,
  readClickElementResult,
  readConnectionStatus,
  readLaunchChromeResult,
  readSendWsMessageResult,
  readStrategyDefinition,
  readUnifiedWsRegistryResult,
  readWorkflowConfig,
  readWorkflowResult,
  workflowConfigJson,
  type AttachedTargetInfo,
  type ClickElementResult,
  type ConnectionStatus,
  type LaunchChromeResult,
  type SendWsMessageResult,
  type StrategyDefinition,
  type UnifiedWsRegistryResult,
  type WorkflowConfig,
  type WorkflowResult,
} from './models';
import { json, list, object, text, type Reader } from './read';
import { cdpMonitor } from '../shell/cdpMonitor';

export type OptionValues = Record<string, unknown>;

export interface WorkflowValidation {
  valid: boolean;
  error?: string;
  config?: WorkflowConfig;
}

export interface EventHandle {
  dispose(): Promise<void>;
}

// Option values arrive as JSON and stay JSON values: strings, numbers,
// booleans, null, arrays and objects alike.
export const readOptionValues: Reader<OptionValues> = (v, where) => ({ ...object(v, where) });

async function call<T>(command: string, read: Reader<T>, args?: Record<string, unknown>): Promise<T> {
  return read(await invoke(command, args), command);
}

async function callVoid(command: string, args?: Record<string, unknown>): Promise<void> {
  await invoke(command, args);
}

export class NativeInterop {
  launchChrome(url: string): Promise<LaunchChromeResult> {
    return call('launch_chrome', readLaunchChromeResult, { url });
  }
  closeChrome(): Promise<void> {
    return callVoid('close_chrome');
  }
  getConnectionStatus(): Promise<ConnectionStatus> {
    return call('get_connection_status', readConnectionStatus);
  }
  setParseStrategy(strategyId: string): Promise<string> {
    return call('set_parse_strategy', text, { strategyId });
  }
  getStrategyOptions(): Promise<OptionValues> {
    return call('get_strategy_options', readOptionValues);
  }
  setStrategyOptions(options: OptionValues): Promise<void> {
    return callVoid('set_strategy_options', { options });
  }
  getCurrentStrategyDefinition(): Promise<StrategyDefinition> {
    return call('get_current_strategy_definition', readStrategyDefinition);
  }
  setHttpFilterFields(fields: string[]): Promise<void> {
    return callVoid('set_http_filter_fields', { fields });
  }
  setWsFilterPatterns(patterns: string[]): Promise<void> {
    return callVoid('set_ws_filter_patterns', { patterns });
  }
  executeStrategyCommand(command: string, params: unknown = null): Promise<unknown> {
    return call('execute_strategy_command', json, { command, params });
  }
  evaluate(targetId: string, expression: string): Promise<unknown> {
    return call('evaluate', json, { targetId, expression });
  }
  log(level: string, message: string): Promise<void> {
    return callVoid('log_from_frontend', { level, message });
  }
  sendWsMessage(targetId: string, requestId: string, message: string): Promise<SendWsMessageResult> {
    return call('send_ws_message', readSendWsMessageResult, { targetId, requestId, message });
  }
  getAllWsRegistry(): Promise<UnifiedWsRegistryResult> {
    return call('get_all_ws_registry', readUnifiedWsRegistryResult);
  }
  getAllAttachedTargets(): Promise<AttachedTargetInfo[]> {
    return call('get_all_attached_targets', list(readAttachedTargetInfo));
  }
  clickElement(targetId: string, selector: string): Promise<ClickElementResult> {
    return call('click_element', readClickElementResult, { targetId, selector });
  }
  executeWorkflow(config: WorkflowConfig): Promise<WorkflowResult> {
    return call('execute_workflow', readWorkflowResult, { config: workflowConfigJson(config) });
  }
  abortWorkflow(): Promise<void> {
    return callVoid('abort_workflow');
  }
  // Never fails: a rejection or an unreadable reply is an invalid result.
  async validateWorkflowJson(jsonStr: string): Promise<WorkflowValidation> {
    try {
      return { valid: true, config: await call('validate_workflow_json', readWorkflowConfig, { jsonStr }) };
    } catch (error) {
      return { valid: false, error: error instanceof Error ? error.message : String(error) };
    }
  }

  // Subscribes through the page script (one subscription per event name: a
  // later subscription for the name replaces this one). A payload that does
  // not read as T is dropped for that delivery.
  async listenEvent<T>(eventName: string, read: Reader<T>, callback: (payload: T) => void): Promise<EventHandle> {
    const monitor = cdpMonitor();
    let reference: { OnEvent(payload: unknown): void } | null = {
      OnEvent(payload: unknown) {
        let value: T;
        try {
          value = read(payload, eventName);
        } catch (error) {
          console.warn(`dropped a ${eventName} event: ${error instanceof Error ? error.message : String(error)}`);
          return;
        }
        callback(value);
      },
    };
    await monitor.listenEvent(eventName, reference);
    return {
      async dispose() {
        if (!reference) return;
        await monitor.unlistenEvent(eventName);
        reference = null;
      },
    };
  }
}
