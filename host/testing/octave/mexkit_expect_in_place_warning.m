function mexkit_expect_in_place_warning(name, args, written, mentions)
%MEXKIT_EXPECT_IN_PLACE_WARNING  Check the in-place warning of module NAME.
%   ARGS is a cell of valid arguments (fresh arrays: the in-place calls write
%   into ARGS{WRITTEN}), MENTIONS a cell of texts the message must hold. On a
%   fresh load of the plug-in (clear NAME), the value form and a rejected call
%   raise no warning; the first in-place call raises NAME:inPlace, once, and
%   writes what the value form returns; later calls raise nothing; after
%   warning('off', id) a fresh load raises nothing either. The warning state
%   of the id is restored.
  id = [name ':inPlace'];
  state = warning('query', id);
  restore = onCleanup(@() warning(state.state, id));
  warning('on', id);
  clear(name);
  lastwarn('');
  expected = feval(name, args{:});
  try
    feval(name, args{:}, 'one argument too many');
  catch
  end
  [msg, got] = lastwarn();
  if (! isempty(got))
    error('mexkit:test', '%s: the value form or a rejected call warned: %s (%s)', name, got, msg);
  end
  feval(name, args{:});
  [msg, got] = lastwarn();
  if (! strcmp(got, id))
    error('mexkit:test', '%s: the first in-place call raised "%s", expected %s', name, got, id);
  end
  for k = 1:numel(mentions)
    if (isempty(strfind(msg, mentions{k})))
      error('mexkit:test', '%s: the warning lacks "%s": %s', name, mentions{k}, msg);
    end
  end
  assertBits(args{written}, expected);
  lastwarn('');
  feval(name, args{:});
  [msg, got] = lastwarn();
  if (! isempty(got))
    error('mexkit:test', '%s: a second in-place call warned: %s', name, msg);
  end
  warning('off', id);
  clear(name);
  feval(name, args{:});
  [msg, got] = lastwarn();
  if (! isempty(got))
    error('mexkit:test', '%s: warned with %s off: %s', name, id, msg);
  end
end
