function mexkit_expect_count_errors(module, args, maxOutputs)
%MEXKIT_EXPECT_COUNT_ERRORS  Fail unless a valid call of MODULE with the cell
%   array ARGS, given one result too many (MAXOUTPUTS + 1) or one argument too
%   many, raises MODULE:tooManyOutputs or MODULE:tooManyInputs and leaves
%   every argument bit for bit as it was.
  before = args;
  for k = 1:numel(args)
    x = args{k};
    if numel(x) > 0
      x(1) = x(1);        % a private copy: nothing the call writes reaches it
    end
    before{k} = x;
  end
  extra = [args, {1}];
  cases = {
    'one result too many', maxOutputs + 1, args, 'tooManyOutputs'
    'one argument too many, no result', 0, extra, 'tooManyInputs'
    'one argument too many, one result', 1, extra, 'tooManyInputs'
  };
  for c = 1:size(cases, 1)
    [what, nout, callArgs, reason] = cases{c, :};
    id = [module ':' reason];
    out = cell(1, nout);
    err = [];
    try
      if nout > 0
        [out{:}] = feval(module, callArgs{:});
      else
        feval(module, callArgs{:});
      end
    catch e
      err = e;
    end
    if isempty(err)
      error('mexkit:test', '%s, %s: no error, expected %s', module, what, id);
    elseif ! strcmp(err.identifier, id)
      error('mexkit:test', '%s, %s: raised "%s" (%s), expected %s', module, what, ...
            err.identifier, err.message, id);
    end
    for k = 1:numel(args)
      try
        assertBits(callArgs{k}, before{k});
      catch e
        error('mexkit:test', '%s, %s: argument %d changed: %s', module, what, k, e.message);
      end
    end
  end
end
